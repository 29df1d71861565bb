// How far a search of the spatial index reaches: the bound that every open slot keeps of the nodes
// a search holds pending, against the real stack of whole-layer searches, for points inserted one
// by one in orders that make a 2-d tree deep (only some of which make its searches deep), and for
// the same points built by the geosort.
#include "bfnew/gixtree.h"
#include "geofile_fixture.h"

#include <functional>

namespace {

constexpr std::int32_t kPoints = 400;
constexpr MapRect kEverything{kCoordMin, kCoordMin, kCoordMax, kCoordMax};

struct Order
{
    const char* name;
    std::function<MapPoint(std::int32_t)> at;
    bool staysSearchable; // inserted one by one, the index never needs a rebuild
};

MapRect PointRect(MapPoint p)
{
    return {p.x, p.y, p.x, p.y};
}

/// The records a search of the whole layer returns, or the search's failure.
std::int32_t CountAll(GixContext& gix, int slot)
{
    GixSearch search;
    std::int32_t found = 0;
    std::int32_t r = GixSearchFirst(gix, slot, 0, kEverything, search);
    for (; r >= 0; r = GixSearchNext(gix, search))
        ++found;
    return r == kGixSearchEnd ? found : r;
}

} // namespace

TEST_F(GeoFile, AnIndexThatSaysItCanBeSearchedIsSearchedWholeAndABuildMakesItSo)
{
    // Falling pairs: each point lies left of and below the ones before, and its twin just beside
    // it, so that every node on the left-going path has a right child waiting.
    const Order orders[] = {
        {"falling pairs",
         [](std::int32_t i) {
             const std::int32_t v = -(i / 2) * 2000 + (i % 2) * 1000;
             return MapPoint{v, v};
         },
         false},
        {"falling pairs, then a shallow branch far off",
         [](std::int32_t i) {
             const std::int32_t v = -(i / 2) * 2000 + (i % 2) * 1000;
             return i < 300 ? MapPoint{v, v} : MapPoint{1'000'000 + i, 1'000'000 + i};
         },
         false},
        {"rising diagonal",
         [](std::int32_t i) {
             return MapPoint{i * 1000, i * 1000};
         },
         true},
        {"one spot",
         [](std::int32_t) {
             return MapPoint{5000, 5000};
         },
         true},
        {"scattered",
         [](std::int32_t i) {
             return MapPoint{(i * 7919) % 10007, (i * 104729) % 10009};
         },
         true},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        const std::string path = Path(std::string(order.name) + ".gix");
        const int slot = GixCreate(*gix_, path, 1);
        ASSERT_GE(slot, 0);
        bool everSearchable = true;
        for (std::int32_t i = 0; i < kPoints; ++i) {
            ASSERT_EQ(GixInsert(*gix_, slot, 0, PointRect(order.at(i)), i, 2), 0);
            const std::int32_t need = GixMeasureStackNeed(*gix_, slot);
            ASSERT_LE(need, gix_->slots[static_cast<std::size_t>(slot)].stackNeed) << "after " << i;
            if (!GixSearchable(*gix_, slot)) {
                everSearchable = false;
                continue;
            }
            ASSERT_EQ(CountAll(*gix_, slot), i + 1) << "after " << i;
        }
        EXPECT_EQ(everSearchable, order.staysSearchable);
        if (!order.staysSearchable) {
            EXPECT_EQ(CountAll(*gix_, slot), kGixStackFull) << "the search stack's limit holds";
        }
        ASSERT_EQ(GixClose(*gix_, slot), 0);

        std::int32_t next = 0;
        const std::int32_t counts[] = {kPoints};
        const int built =
            GixBuild(*gix_, path, 1, counts, [&](MapRect& rect, std::int16_t& layer, std::int16_t& kind) {
                if (next == kPoints)
                    return kGixSearchEnd;
                rect = PointRect(order.at(next));
                layer = 0;
                kind = 2;
                return next++;
            });
        ASSERT_GE(built, 0);
        EXPECT_TRUE(GixSearchable(*gix_, built));
        EXPECT_EQ(CountAll(*gix_, built), kPoints);
        ASSERT_EQ(GixClose(*gix_, built), 0);
        // Opened again, the trees are measured afresh.
        const int reopened = GixOpen(*gix_, path, GixMode::ReadOnly);
        ASSERT_GE(reopened, 0);
        EXPECT_TRUE(GixSearchable(*gix_, reopened));
        EXPECT_EQ(gix_->slots[static_cast<std::size_t>(reopened)].stackNeed,
                  GixMeasureStackNeed(*gix_, reopened));
        GixClose(*gix_, reopened);
    }
}
