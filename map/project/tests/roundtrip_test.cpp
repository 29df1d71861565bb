#include "fixture.h"

namespace {

using RoundTrip = ProjectFixture;

TEST_F(RoundTrip, AProjectInALongFolderWithBlanksSurvivesAMoveAndSavesTheSameText)
{
    const std::filesystem::path before =
        dir_ / (std::string("maps of the plains ") + std::string(140, 'p') + " final");
    std::filesystem::create_directories(before);
    std::string path = (before / "county unemployment 2020.zpr").string();
    ASSERT_GE(path.size(), 200u);
    Write(path, "TokVfy { 2 1 }\n");
    ASSERT_TRUE(WksOpenProject(path));

    SGrafSetWorldWindow(kElemMap, {-2500000, 2400000, -660000, 4950000});
    SGrafSetViewport(kElemMap, {500, 500, 10500, 7000});
    SGrafSetWorldWindow(kElemInset1, {-180000000, -90000000, 180000000, 90000000});
    SGrafSetViewport(kElemScaleBar, {600, 300, 4000, 900});
    WksZoom() = {{-2500000, 2400000, -660000, 4950000}, {{1, 2, 3, 4}, {}, {}}, "US ALBERS"};
    WksSetModified();
    ASSERT_TRUE(WksSaveProject());
    EXPECT_TRUE(WksIsUnmodified());
    const std::string first = Read(path);
    DbCloseFiles(*db_);

    const std::filesystem::path after = dir_ / "moved here" / "the same maps";
    std::filesystem::create_directories(after.parent_path());
    std::filesystem::rename(before, after);
    SGrafResetTransforms();
    WksZoom() = {};
    std::string moved = (after / "county unemployment 2020.zpr").string();
    ASSERT_TRUE(WksOpenProject(moved));
    EXPECT_EQ(SGrafGetViewport(kElemMap), (MapRect{500, 500, 10500, 7000}));
    EXPECT_STREQ(WksZoom().projection, "US ALBERS");
    ASSERT_TRUE(WksSaveProject());
    EXPECT_EQ(Read(moved), first);
}

} // namespace
