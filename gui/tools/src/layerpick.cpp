// The active-layer choice.
#include "tools/layerpick.h"

#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlglist.h"
#include "tools/framework.h"
#include "tools/toolbar.h"

#include <algorithm>

namespace {

// One choice lives for the whole program, built on the first call. Its `layers` and `marked` run
// in parallel: entry i of one belongs to entry i of the other, so any change must keep them the
// same length.
ActiveLayerChoice& C()
{
    static ActiveLayerChoice choice;
    return choice;
}

// Null when the host has set no database callback, or when that callback returns null.
MapDatabase* Db()
{
    const ToolHost& host = ToolGetHost();
    return host.database ? host.database() : nullptr;
}

std::vector<LayerId> DrawableLayers(MapDatabase& db)
{
    std::vector<LayerId> layers;
    const DlgListHandle list = LyrListCreate(db, kNoLayer, kLpickDrawableMask);
    if (list.value == 0)
        return layers;
    // The search starts before the first row with -1 and ends at a negative row. The ids are
    // copied out, so the list can be freed before returning.
    for (int row = LyrListNextItem(db, list, -1, 0); row >= 0; row = LyrListNextItem(db, list, row, 0))
        layers.push_back(LyrListItemLayer(db, list, row));
    DlgListFree(list);
    return layers;
}

/// The choice code and first layer from the marks; with none marked, the first layer is.
void Recompute(ActiveLayerChoice& c, MapDatabase* db)
{
    c.choice = kLpickNone;
    c.first = kNoLayer;
    c.firstType = -1;
    if (c.layers.empty())
        return;
    // A non-empty layer list therefore leaves here with at least one mark, and `first` is valid.
    if (std::find(c.marked.begin(), c.marked.end(), true) == c.marked.end())
        c.marked[0] = true;
    // With layers {4, 7, 9} and marks on 7 and 9, `first` becomes 7 and the code ends as
    // kLpickSeveral.
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        if (!c.marked[i])
            continue;
        if (c.choice == kLpickNone) {
            c.choice = kLpickOne;
            c.first = c.layers[i];
            c.firstType = db != nullptr ? LyrGetType(*db, c.first) : -1;
        } else {
            c.choice = kLpickSeveral;
        }
    }
}

} // namespace

ActiveLayerChoice& LpickChoice()
{
    return C();
}

// Marks follow the layer id, not the position: source {4, 7, 9} with 7 and 9 marked gives {true,
// false} for target {9, 4}. The mark on 7 is dropped.
std::vector<bool> LpickCopyMarks(const ActiveLayerChoice& source, const std::vector<LayerId>& target)
{
    std::vector<bool> marks(target.size(), false);
    for (std::size_t j = 0; j < source.layers.size(); ++j) {
        if (!source.marked[j])
            continue;
        const auto at = std::find(target.begin(), target.end(), source.layers[j]);
        if (at != target.end())
            marks[static_cast<std::size_t>(at - target.begin())] = true;
    }
    return marks;
}

std::vector<LayerId> LpickDrawableLayers()
{
    MapDatabase* db = Db();
    return db != nullptr ? DrawableLayers(*db) : std::vector<LayerId>{};
}

// Returns 0 and leaves the choice untouched while a batch is open, otherwise 1.
int LpickRefresh()
{
    const ToolHost& host = ToolGetHost();
    if (host.batchOpen && host.batchOpen())
        return 0;
    MapDatabase* db = Db();
    ActiveLayerChoice& c = C();
    const std::vector<LayerId> layers = db != nullptr ? DrawableLayers(*db) : std::vector<LayerId>{};
    // Read before Recompute overwrites the code.
    const bool carry = c.choice == kLpickOne || c.choice == kLpickSeveral;
    const std::vector<bool> marks =
        carry ? LpickCopyMarks(c, layers) : std::vector<bool>(layers.size(), false);
    // Must be compared before the new lists are stored below.
    const bool changed = layers != c.layers || marks != c.marked;
    // A carried choice none of whose layers is left (a project opened in place of another) falls
    // to the first layer, as a new choice does, and the feature tools must follow its type too:
    // else a symbol left enabled from a map of points added an empty record to a region file.
    const bool fellBack = carry && std::find(marks.begin(), marks.end(), true) == marks.end();
    c.layers = layers;
    c.marked = marks;
    Recompute(c, db);
    if ((changed && !carry) || fellBack)
        ToolEnableLayerTools();
    ToolUpdateButtons(ToolPage().drawTarget, TbarMapHasExtent());
    return 1;
}

// Adds to the existing marks and clears none. A layer not yet in the list is passed over, so the
// list has to be refreshed first.
void LpickAddLayers(const std::vector<LayerId>& added)
{
    // Layers that a batch (a project load) opened were chosen from at its layer-set change.
    const ToolHost& host = ToolGetHost();
    if (host.batchOpen && host.batchOpen())
        return;
    MapDatabase* db = Db();
    ActiveLayerChoice& c = C();
    for (const LayerId layer : added) {
        if (db != nullptr && LyrGetType(*db, layer) == static_cast<int>(LayerType::Notype))
            continue;
        const auto at = std::find(c.layers.begin(), c.layers.end(), layer);
        if (at != c.layers.end())
            c.marked[static_cast<std::size_t>(at - c.layers.begin())] = true;
    }
    Recompute(c, db);
}

void LpickRemoveLayers(const std::vector<LayerId>& removed)
{
    ActiveLayerChoice& c = C();
    for (const LayerId layer : removed) {
        const auto at = std::find(c.layers.begin(), c.layers.end(), layer);
        if (at == c.layers.end())
            continue;
        // The mark goes first, because erasing from `layers` invalidates `at`, which gives the
        // index.
        c.marked.erase(c.marked.begin() + (at - c.layers.begin()));
        c.layers.erase(at);
    }
}

// Replaces all marks. Ids not in the list are ignored, and if nothing matches, Recompute marks the
// first layer.
void LpickSetMarked(const std::vector<LayerId>& active)
{
    ActiveLayerChoice& c = C();
    for (std::size_t i = 0; i < c.layers.size(); ++i)
        c.marked[i] = std::find(active.begin(), active.end(), c.layers[i]) != active.end();
    Recompute(c, Db());
    ToolEnableLayerTools();
}

// Splits the first marked layer's name at colons, skipping empty parts: "a::b:c" gives "a" and
// "b", or "*b" when several layers are marked. Both texts stay empty without a choice, database or
// name.
void LpickLabelTexts(std::string& first, std::string& second)
{
    first.clear();
    second.clear();
    const ActiveLayerChoice& c = C();
    MapDatabase* db = Db();
    if ((c.choice != kLpickOne && c.choice != kLpickSeveral) || db == nullptr)
        return;
    const std::optional<std::string> name = LyrNameCopy(*db, c.first);
    if (!name)
        return;
    std::vector<std::string> parts;
    std::string part;
    for (const char ch : *name) {
        if (ch != ':') {
            part += ch;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty())
        parts.push_back(part);
    if (!parts.empty())
        first = parts[0];
    second =
        std::string(c.choice == kLpickSeveral ? 1 : 0, '*') + (parts.size() > 1 ? parts[1] : std::string());
}

void LpickReset()
{
    // Assigns into the same object, so references from LpickChoice remain valid.
    C() = ActiveLayerChoice{};
}
