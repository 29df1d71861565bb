// The index list of a layer over the real engines: the sample counties and their linked table, the
// orders of either part or of both by the part request.
#include "db/files.h"
#include "db/indexes.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "testsupport/mapdb.h"

#include <gtest/gtest.h>

namespace {

class IndexList : public MapDbTest
{
protected:
    int Rows(DlgListHandle list)
    {
        const auto counts = DlgListCounts(list);
        return counts ? counts->rows : -1;
    }
};

TEST_F(IndexList, ThePartRequestChoosesTheFilesWhoseOrdersAreListed)
{
    const std::string geoPath =
        CopySample("us_counties", {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"}, "us_counties", ".zgx");
    const std::string tablePath = CopySample("us_counties", {".dbf", ".ndx", ".tat"}, "us_counties", ".dbf");
    const FileHandle geo = DbOpenFile(*db_, geoPath, 0);
    const FileHandle table = DbOpenFile(*db_, tablePath, 1);
    ASSERT_TRUE(geo.Valid() && table.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, geo.value);
    ASSERT_EQ(LyrLinkTable(*db_, layer, LyrFileLayer(*db_, table.value)), 0) << PendingText();

    const int own = DbCountIndexes(*db_, geo, kIdxClassNotSpatial);
    const int linked = DbCountIndexes(*db_, table, kIdxClassNotSpatial);
    ASSERT_GT(own, 0);
    ASSERT_GT(linked, 0);
    const struct
    {
        std::uint16_t part;
        int rows;
    } cases[] = {
        {PartRequest::kOwn, own},
        {PartRequest::kLinked, linked},
        {PartRequest::kOwn | PartRequest::kLinked, own + linked},
        {PartRequest::kTablePart, linked}, // the table part of a geographic layer is its linked file
    };
    for (const auto& c : cases) {
        const DlgListHandle list = LyrIndexList(*db_, layer, {}, kIdxClassNotSpatial, c.part);
        EXPECT_EQ(Rows(list), c.rows) << c.part;
        DlgListFree(list);
    }
    // Appended to a list the caller owns.
    const DlgListHandle mine = LyrIndexList(*db_, layer, {}, kIdxClassNotSpatial, PartRequest::kOwn);
    EXPECT_EQ(LyrIndexList(*db_, layer, mine, kIdxClassNotSpatial, PartRequest::kLinked), mine);
    EXPECT_EQ(Rows(mine), own + linked);
    DlgListFree(mine);

    ErrReset();
    EXPECT_FALSE(LyrIndexList(*db_, layer, {}, kIdxClassNotSpatial, 0));
    EXPECT_EQ(ErrCodeFull().value, 32884);
}

} // namespace
