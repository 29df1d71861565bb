// Layer names for dialog-state blocks from the layer manager. See layernaming.h.
#include "workspace/layernaming.h"

#include "db/database.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"

namespace {

/// Empty for an id that names no layer: a remembered setting that never chose one (its record
/// starts zeroed) is written empty, and no error is raised for it.
std::string LayerName(LayerId layer)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr || LyrPeek(*db, layer) == nullptr)
        return {};
    return LyrGetNameText(*db, layer, kNameFull, kNameWithFile).value_or(std::string());
}

/// Templates carry names too, but a saved setting never means one.
LayerId FindLayer(std::string_view fullName)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr || fullName.empty())
        return {};
    const LayerId found = LyrFindByFullName(*db, fullName);
    return found.Valid() && found.value < kTemplateRegion.value ? found : LayerId{};
}

LayerId FindLayerByName(std::string_view name)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr || name.empty())
        return {};
    const LayerId found = LyrLookup(*db, nullptr, name, LayerId{});
    return found.Valid() ? found : LayerId{};
}

} // namespace

WksLayerNaming WksLayerManagerNaming()
{
    return {LayerName, FindLayer, FindLayerByName, nullptr, nullptr};
}
