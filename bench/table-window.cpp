// table-window: opening a table window on a table of 1,000,000 rows and jumping to its last row,
// against the same on a table of 1,000 rows. The grid asks only for the rows on the screen, so the
// two should cost about the same; the ratio may be at most 3.
#include "adl/workarea.h"
#include "bench.h"
#include "db/database.h"
#include "db/files.h"
#include "lyrnew/layer.h"
#include "platform/grid.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "windows/tablewin.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const FieldDescriptor kColumns[] = {{"NAME", 'C', 20, 0, 0}, {"CODE", 'N', 8, 0, 0}, {"AREA", 'N', 12, 3, 0}};

void WriteTable(const std::string& path, std::uint32_t rows)
{
    WaCreateTable(path, kColumns);
    FILE* file = std::fopen(path.c_str(), "r+b");
    std::fseek(file, 0, SEEK_END);
    char record[64];
    for (std::uint32_t i = 0; i < rows; ++i) {
        const int n = std::snprintf(record, sizeof record, " %-20s%8u%12.3f",
                                    ("ROW" + std::to_string(i)).c_str(), i % 100000000u, i * 0.125);
        std::fwrite(record, 1, static_cast<std::size_t>(n), file);
    }
    const unsigned char bytes[4] = {static_cast<unsigned char>(rows), static_cast<unsigned char>(rows >> 8),
                                    static_cast<unsigned char>(rows >> 16),
                                    static_cast<unsigned char>(rows >> 24)};
    std::fseek(file, 4, SEEK_SET);
    std::fwrite(bytes, 1, 4, file);
    std::fclose(file);
}

/// Opens the window, goes to the last row and reads the cells of the last screenful.
double OpenAndJump(MapDatabase& db, const std::string& path)
{
    const FileHandle file = DbOpenFile(db, path, 0);
    const LayerId layer = LyrFileLayer(db, file.value);
    const double seconds = BenchMedianSeconds([&] {
        const WindowHandle window = TwOpenTableWindow(layer, true);
        const GridHandle grid = TwGrid(window);
        const std::int32_t last = TwRecordCount(window) - 1;
        GridSetCurrentCell(grid, {1, last});
        QApplication::processEvents();
        GridCell cell;
        for (std::int32_t row = std::max(0, last - 30); row <= last; ++row)
            for (std::int32_t column = 1; column <= 3; ++column)
                GridCellText(grid, {column, row}, cell);
        if (cell.Text().empty())
            std::fprintf(stderr, "table-window: no text at the last row\n");
        WindowDestroy(window);
    });
    DbCloseFile(db, file);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-table-window";
    std::filesystem::create_directories(dir);
    const std::string big = (dir / "million rows.dbf").string(), small = (dir / "thousand rows.dbf").string();
    WriteTable(big, 1000000);
    WriteTable(small, 1000);
    MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
    ErrSetSilent(ErrSilence::Silent);
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    const WindowHandle frame = WindowCreate({}, WindowClass{}, WindowPlacement{{0, 0, 1000, 800}, true});
    const double ours = OpenAndJump(*db, big);
    const double peer = OpenAndJump(*db, small);
    WindowDestroy(frame);
    DbDestroyDatabase(nullptr, std::move(db));
    std::filesystem::remove_all(dir);
    BenchReport("table-window", ours, peer);
}
