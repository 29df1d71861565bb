// Older map and project files. See olderfiles.h.
#include "project/olderfiles.h"

#include "display/olderpage.h"
#include "display/oldthemes.h"
#include "platform/dlgschema.h"
#include "project/blocktable.h"
#include "tok/blocks.h"

#include <cstddef>
#include <optional>
#include <span>

namespace {

/// The places of the older blocks in kOlderBlockNames.
enum OlderBlock : std::size_t
{
    // The values index WksOlderBlockIndexes(), so an enumerator added, removed or moved here needs
    // the same change in kOlderBlockNames; otherwise ReadEntry looks up another block.
    kPageLayout,
    kTitle,
    kScaleBar,
    kThemeVars,
    kRangeSet,
    kDots,
    kProportional,
    kBaseLegend,
    kLegends,
    kRanges,
    kLayerSets,
    kWorkspace,
    kWindows,
};

// Handing out a reference lets WksSetDefaultArrangement assign through it. It is null until then,
// and WksApplyMapBlocks arranges nothing while it is.
WksArrangeWindows& Arrange()
{
    static WksArrangeWindows arrange = nullptr;
    return arrange;
}

/// The entry of an older block in the table when the last read met it; nullopt otherwise.
std::optional<int> ReadEntry(const TokBlkTable& table, OlderBlock block)
{
    const int entry = WksOlderBlockIndexes()[block];
    // A negative entry is rejected before the cast, which would turn -1 into a huge index. An
    // instance count of zero means that the table has the block but the read did not meet it.
    if (entry < 0 || static_cast<std::size_t>(entry) >= table.entries.size() ||
        table.entries[static_cast<std::size_t>(entry)].instanceCount == 0)
        return std::nullopt;
    return entry;
}

/// Holds the record of an older dialog block that the last read met, for as long as it lives.
class OlderRecord
{
public:
    OlderRecord(TokBlkTable& table, OlderBlock block) : table_(table)
    {
        const std::optional<int> entry = ReadEntry(table, block);
        if (!entry)
            return;
        const TokBlockDef& def = table.entries[static_cast<std::size_t>(*entry)];
        const DlgSchema* schema = DlgFindSchema(static_cast<std::uint16_t>(def.b));
        const std::optional<void*> data = TokBlkLockData(table, *entry);
        if (!data)
            return;
        // Set only once the lock holds, so the destructor unlocks exactly what was locked. Data
        // that is null or has no schema still needs its unlock, though Bytes() is then empty.
        entry_ = *entry;
        if (*data != nullptr && schema != nullptr)
            bytes_ = std::span(static_cast<const std::byte*>(*data), schema->stateSize);
    }
    ~OlderRecord()
    {
        if (entry_ >= 0)
            TokBlkUnlockData(table_, entry_);
    }
    // A copy would unlock the same entry a second time.
    OlderRecord(const OlderRecord&) = delete;
    OlderRecord& operator=(const OlderRecord&) = delete;

    std::span<const std::byte> Bytes() const { return bytes_; }
    template <typename T> const T* As() const
    {
        // The schema's size must equal that of T; a record of another size, or one not met, gives
        // nullptr.
        return bytes_.size() == sizeof(T) ? reinterpret_cast<const T*>(bytes_.data()) : nullptr;
    }

private:
    TokBlkTable& table_;
    int entry_ = -1;
    std::span<const std::byte> bytes_;
};

// The five records stay locked until ThmConvertOldBlocks returns, since the pointers passed lead
// into their data. A block that was not met goes in as nullptr.
void ConvertThemes(TokBlkTable& table)
{
    const OlderRecord vars(table, kThemeVars);
    const OlderRecord ranges(table, kRangeSet);
    const OlderRecord proportional(table, kProportional);
    const OlderRecord dots(table, kDots);
    const OlderRecord legends(table, kLegends);
    ThmConvertOldBlocks({vars.As<OldThemeVars>(), ranges.As<OldRangeSet>(),
                         proportional.As<OldProportional>(), dots.As<OldDots>(), legends.As<OldLegends>()});
}

} // namespace

WksArrangeWindows WksSetDefaultArrangement(WksArrangeWindows arrange)
{
    const WksArrangeWindows before = Arrange();
    Arrange() = arrange;
    return before;
}

void WksApplyMapBlocks()
{
    TokBlkTable* table = WksMapBlockTable();
    if (table == nullptr)
        return;
    if (ReadEntry(*table, kPageLayout))
        PageApplyOlderFrames();
    if (const OlderRecord title(*table, kTitle); !title.Bytes().empty())
        PageApplyOlderTitle(title.Bytes());
    if (const OlderRecord bar(*table, kScaleBar); !bar.Bytes().empty())
        PageApplyOlderScaleBar(bar.Bytes());
    if (const OlderRecord legend(*table, kBaseLegend); !legend.Bytes().empty())
        PageApplyOlderLegend(legend.Bytes());
    // This block alone decides whether themes are converted; the blocks that ConvertThemes locks
    // trigger nothing by themselves.
    if (ReadEntry(*table, kRanges))
        ConvertThemes(*table);
    if (ReadEntry(*table, kWindows) && Arrange() != nullptr)
        Arrange()();
}
