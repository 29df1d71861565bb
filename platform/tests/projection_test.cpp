// The projection library is opened on first use: its binding, and the failures a missing or wrong
// library gives.
#include "platform/projection.h"
#include "projlibrary.h"

#include <gtest/gtest.h>

TEST(ProjLibrary, OpensBySonameAndFailsNamingWhatIsMissing)
{
    struct Case
    {
        const char* soname;
        bool opens;
        const char* inError;
    };
    // The two failing cases stop at different stages: the first finds no library and names the
    // file, the second loads one and names the function it lacks.
    const Case cases[] = {
        {TAVOR_PROJ_SONAME, true, ""},
        {"libtavor-no-such-projection.so.9", false, "libtavor-no-such-projection.so.9"},
        {"libm.so.6", false, "proj_context_create"}, // a library, but not the projection library
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<ProjApi> api = ProjOpenLibrary(c.soname, error);
        EXPECT_EQ(api.has_value(), c.opens) << c.soname;
        EXPECT_NE(error.find(c.inError), std::string::npos) << c.soname << ": " << error;
        if (api) {
            EXPECT_NE(api->toDegrees, nullptr);
            // The angle returns to 33.5 only if both pointers are bound to a matching pair of
            // functions, by way of about 0.585 radians.
            EXPECT_DOUBLE_EQ(api->toDegrees(api->toRadians(33.5)), 33.5);
        }
    }
}

TEST(ProjLibrary, FirstProjectionOpensTheLibraryAndTransforms)
{
    ProjDefinition albers;
    albers.method = ProjMethod::AlbersEqualArea;
    albers.standardParallel1 = 29.5;
    albers.standardParallel2 = 45.5;
    albers.latitudeOfOrigin = 23.0;
    albers.centralMeridian = -96.0;
    const ProjId id = ProjCreate(albers);
    ASSERT_TRUE(id) << ProjLastError();
    // An equal definition gives the id already made, not a second projection.
    EXPECT_EQ(ProjCreate(albers), id);
    // Points are given as longitude, then latitude. The definition's own origin must land on zero
    // in both axes.
    const auto origin = ProjForward(id, {-96.0, 23.0});
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->x, 0.0, 1e-6);
    EXPECT_NEAR(origin->y, 0.0, 1e-6);
    // Starts from plane coordinates, so that the forward result can be compared with the numbers
    // given here.
    const auto back = ProjInverse(id, {500000.0, 1000000.0});
    ASSERT_TRUE(back);
    const auto again = ProjForward(id, *back);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->x, 500000.0, 1e-4);
    EXPECT_NEAR(again->y, 1000000.0, 1e-4);

    ProjDefinition refused = albers;
    refused.standardParallel1 = 45.5;
    // The cone's constant comes from the sum of the parallels' sines, which is zero here, and the
    // Albers formulas divide by it.
    refused.standardParallel2 = -45.5; // parallels opposite about the equator
    EXPECT_FALSE(ProjCreate(refused));
    EXPECT_FALSE(ProjLastError().empty());
    // A default id names no projection and gives no point.
    EXPECT_FALSE(ProjForward(ProjId{}, {0, 0}));
}
