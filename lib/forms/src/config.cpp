// The configuration file's block table and the unit catalogue of its "Units" block; see config.h.
#include "forms/config.h"

#include "graf/startup.h"
#include "state.h"
#include "sys/units.h"
#include "sys/vmheap.h"
#include "sys/vmitems.h"
#include "tok/file.h"
#include "tok/header.h"

#include <array>
#include <cstring>

namespace {

constexpr char kUnitFormName[] = "unitdef";
constexpr std::uint16_t kUnitBlockFlags =
    TokBlockFlag::kMenuForm | static_cast<std::uint16_t>(TokDataKind::Pointer);
// A catalogue entry's items: the factor, two without data, the three texts.
constexpr int kEntryItems = 6;
constexpr int kFactorItem = 0;
constexpr int kTitleItem = 3;
constexpr int kWordingList = kUnitKindCount;
// The wording list's header as the form describes it: the item count, then 3 items per entry.
constexpr std::array<char, 10> kWordingHeader{0, 0, kUnitTextsPerCode, 0, 0, 0, 0, 0, 0, 0};

VmAddress& List(int which)
{
    return FormsS().units[static_cast<std::size_t>(which)];
}

/// A text item without the NUL it was stored with.
std::string Text(VmAddress list, int item)
{
    std::string text = vmlistitem(list, item);
    text.resize(strnlen(text.data(), text.size()));
    return text;
}

/// The number of items in a list, from the first word of its header.
int ItemCount(VmAddress list)
{
    const std::string head = vmlisthead(list);
    if (list == 0 || head.size() < 2)
        return 0;
    return static_cast<unsigned char>(head[0]) | static_cast<unsigned char>(head[1]) << 8;
}

} // namespace

void UnitCatalogueAddBlock(TokBlkTable& table)
{
    TokBlockSpec spec;
    spec.name = "Units";
    spec.data = FormsS().units.data();
    spec.a = reinterpret_cast<TokParam>(kUnitFormName);
    spec.mask = kTokAllBlocks;
    spec.flags = kUnitBlockFlags;
    TokBlkAdd(table, spec);
}

void ConfigAddBlocks(TokBlkTable& table)
{
    GrafAddConfigBlocks(table);
    UnitCatalogueAddBlock(table);
}

bool WksReadConfigFile(const std::string& path)
{
    TokBlkTable table;
    ConfigAddBlocks(table);
    return TokFileRead(path, TokKindMask(TokKind::Config), table, nullptr, true, kTokAllBlocks);
}

std::vector<UnitCatalogueEntry> UnitCatalogueKind(int kind)
{
    std::vector<UnitCatalogueEntry> out;
    if (kind < 0 || kind >= kUnitKindCount)
        return out;
    const VmAddress list = List(kind);
    const int entries = ItemCount(list) / kEntryItems;
    for (int e = 0; e < entries; ++e) {
        const int first = e * kEntryItems;
        UnitCatalogueEntry entry;
        std::array<char, sizeof(double)> factor{};
        if (vmlistget(list, first + kFactorItem, factor) == factor.size())
            std::memcpy(&entry.factor, factor.data(), factor.size());
        entry.title = Text(list, first + kTitleItem);
        entry.name = Text(list, first + kTitleItem + 1);
        entry.picture = Text(list, first + kTitleItem + 2);
        out.push_back(std::move(entry));
    }
    return out;
}

std::string UnitCatalogueText(int item)
{
    return item < 0 ? std::string() : Text(List(kWordingList), item);
}

int UnitCatalogueKindOf(std::uint16_t code)
{
    return code == kUnitCodeCount - 1 ? kUnitPageKind : code;
}

bool UnitCatalogueApply(std::span<const int, kUnitKindCount - 1> choices)
{
    std::array<UnitCatalogueEntry, kUnitKindCount> chosen{};
    for (std::uint16_t code = 1; code < kUnitCodeCount; ++code) {
        const auto units = UnitCatalogueKind(UnitCatalogueKindOf(code));
        const int choice = choices[code - 1u];
        if (choice < 0 || choice >= static_cast<int>(units.size()))
            return false;
        chosen[code] = units[static_cast<std::size_t>(choice)];
    }
    if (!vmlistbegin(std::string_view(kWordingHeader.data(), kWordingHeader.size())))
        return false;
    for (const UnitCatalogueEntry& u : chosen)
        for (const std::string* text : {&u.title, &u.name, &u.picture})
            if (!vmlistadd(std::string_view(text->c_str(), text->size() + 1))) {
                // The list begun must be ended before another can begin; it is not kept.
                VmAddress dropped = 0;
                vmlistend(dropped);
                if (dropped != 0)
                    vmfree(dropped);
                return false;
            }
    VmAddress wording = 0;
    vmlistend(wording);
    if (wording == 0)
        return false;
    if (List(kWordingList) != 0)
        vmfree(List(kWordingList));
    List(kWordingList) = wording;
    for (std::uint16_t code = 1; code < kUnitCodeCount; ++code)
        UnitSetUnit(code, chosen[code].factor, chosen[code].name, chosen[code].picture);
    return true;
}
