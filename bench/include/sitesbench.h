// The geographic file of point features that the linked-table benchmarks link their tables to:
// n features keyed K000000 upward on a grid of 1,000 columns.
#pragma once

#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "qel/error.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sites {

inline std::string KeyOf(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "K%06d", i);
    return key;
}

[[noreturn]] inline void Die(const char* bench, const char* what)
{
    std::fprintf(stderr, "%s: %s: error %d\n", bench, what, ErrCodeFull().value);
    std::exit(1);
}

/// Creates the file with its one point layer; without indexUpdate its key and name indexes are
/// not kept while the features are written.
inline FileHandle MakeSites(const char* bench, MapDatabase& db, const std::string& path, int n,
                            bool indexUpdate, LayerId& layer)
{
    const std::string description = "Sites";
    const std::string ll = "LL";
    const FileHandle file = DbCreateFile(db, path, &description, &ll, TbsHandle{});
    if (!file.Valid())
        Die(bench, "cannot create the geographic file");
    GeoFileEngine& engine = *db.geo;
    const GeoFileHandle h{DbFileSlotGet(db, file)->engine};
    layer = BfAddSubLayer(engine, h, "Sites", LayerType::Point);
    if (!indexUpdate)
        BfSetIndexUpdate(engine, h, false);
    const std::array<std::uint8_t, 2> id{static_cast<std::uint8_t>(layer.value), 0};
    for (int i = 0; i < n; ++i) {
        ShapeList shape{{{1, 1}, {(i % 1000) * 1000, (i / 1000) * 1000}}};
        if (BfAppendFeature(engine, h) < 0 ||
            BfPutColumnValue(engine, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer)), id) < 0 ||
            BfPutColumnText(engine, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Id)), KeyOf(i)) < 0 ||
            BfPutShape(engine, h, &shape) < 0)
            Die(bench, "cannot write a feature");
    }
    if (DbFailed(DbCommitFile(db, file)))
        Die(bench, "cannot commit the geographic file");
    return file;
}

} // namespace sites
