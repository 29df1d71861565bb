// make-defaults SYSTEM_DIRECTORY: writes the default map file DEFAULT.MAP into the system
// directory through the program's own writer, so that the file a first start reads is exactly what
// the program itself would save.
//
// The default map holds the blocks of open files, drawings and label edits of an empty workspace;
// the page layout is not in it, so the page keeps the layout the program starts with. Exit code 0,
// or 1 with the reason on standard error.
#include "db/database.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "workspace/start.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t kDefaultMapBlocks = MapBlock::kFiles | MapBlock::kDrawings | MapBlock::kLabelEdits;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-defaults SYSTEM_DIRECTORY\n");
        return 1;
    }
    const std::string dir = argv[1];
    if (MsgFileOpen(dir + "/MERO.LTX") != MsgFileResult::Ok) {
        std::fprintf(stderr, "make-defaults: %s/MERO.LTX cannot be read\n", dir.c_str());
        return 1;
    }
    ErrSetSilent(ErrSilence::Silent);
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    if (!db) {
        std::fprintf(stderr, "make-defaults: the map database does not start\n");
        return 1;
    }
    WksStart();
    WksBuildBlockTables({});
    const std::string map = dir + "/" + WksDefaultMapName();
    const bool written = WksWriteMapFile(map, kDefaultMapBlocks);
    if (!written)
        std::fprintf(stderr, "make-defaults: %s\n", ErrGetInfo().mainText.c_str());
    WksFreeBlockTables();
    DbDestroyDatabase(nullptr, std::move(db));
    return written ? 0 : 1;
}
