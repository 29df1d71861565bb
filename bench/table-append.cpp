// table-append: 100,000 appends to a 10-column table under an order whose key takes two values,
// against 10,000 appends of the same kind; the ratio shows how appends scale (10 is linear).
#include "adl/ndx.h"
#include "adl/ndxbuild.h"
#include "adl/workarea.h"
#include "bench.h"

#include <filesystem>
#include <string>

namespace {

const FieldDescriptor kColumns[] = {
    {"KIND", 'C', 4, 0, 0}, {"NAME", 'C', 20, 0, 0},   {"POP", 'N', 10, 2, 0},  {"CODE", 'N', 8, 0, 0},
    {"BORN", 'D', 8, 0, 0}, {"STREET", 'C', 16, 0, 0}, {"AREA", 'N', 12, 3, 0}, {"OPEN", 'L', 1, 0, 0},
    {"TAG", 'C', 8, 0, 0},  {"RANK", 'N', 6, 0, 0},
};

AdlValue Text(std::string_view text)
{
    return AdlValue::Text(text);
}

AdlValue Number(double number)
{
    return AdlValue::Number(number);
}

/// Appends n records to a fresh table with an order on KIND (two values); closes it.
void Appends(const std::filesystem::path& dir, int n)
{
    const std::string table = (dir / "Appends.dbf").string();
    WaCreateTable(table, kColumns);
    WorkAreaPtr area = WaOpenTable(table, 0, false);
    NdxBuild(*area, (dir / "kind.ndx").string(), "KIND", kAnySlot, nullptr);
    const AdlValue kinds[] = {Text("EAST"), Text("WEST")};
    const AdlValue name = Text("Some Name"), street = Text("Main Street");
    for (int i = 0; i < n; ++i) {
        WaAppendBlank(*area);
        WaPutField(*area, 0, kinds[i % 2]);
        WaPutField(*area, 1, name);
        WaPutField(*area, 2, Number(i * 0.25));
        WaPutField(*area, 3, Number(i));
        WaPutField(*area, 5, street);
        WaPutField(*area, 9, Number(i % 1000));
    }
    WaCloseTable(std::move(area));
}

} // namespace

int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavor-bench-table-append";
    std::filesystem::create_directories(dir);
    const double large = BenchMedianSeconds([&] { Appends(dir, 100000); });
    const double small = BenchMedianSeconds([&] { Appends(dir, 10000); });
    std::filesystem::remove_all(dir);
    BenchReport("table-append", large, small);
}
