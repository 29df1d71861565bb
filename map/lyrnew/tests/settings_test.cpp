// Layer-settings files through the token-file layer, with block handlers of the shape the
// workspace files install: here they carry the zoom ranges of the file's first layer.
#include "lyr_fixture.h"
#include "lyrnew/props.h"
#include "lyrnew/settings.h"
#include "tok/values.h"

#include <filesystem>
#include <unistd.h>

namespace {

// Writes one file's layer settings to disk and reads them back through a pair of block handlers.
// The handlers carry four doubles, the draw zoom pair and then the label zoom pair, and note their
// arguments in `seen` for the test to check. Reader and writer must keep the same order of values.
struct Seen
{
    FileSlot* slot = nullptr;
    TokParam a = 0, b = 0;
};
Seen seen;

TokResult WriteZooms(TokStream& out, void* data, TokParam a, TokParam b, int, void* argument)
{
    // `data` arrives as the file slot and `argument` as the database; the casts rely on exactly
    // that pairing.
    seen = {static_cast<FileSlot*>(data), a, b};
    auto& db = *static_cast<MapDatabase*>(argument);
    double zooms[4];
    LyrGetDrawZoom(db, seen.slot->layer, zooms[0], zooms[1]);
    LyrGetLabelZoom(db, seen.slot->layer, zooms[2], zooms[3]);
    return TokWriteArray<double>(out, zooms) ? TokResult::Ok : TokResult::Failed;
}

TokResult ReadZooms(TokStream& in, void* data, TokParam a, TokParam b, int, void* argument)
{
    seen = {static_cast<FileSlot*>(data), a, b};
    auto& db = *static_cast<MapDatabase*>(argument);
    double zooms[4] = {};
    // All four values are read before any is set, so a failed read leaves the layer's zooms as
    // they were.
    if (!TokReadArray<double>(in, zooms))
        return TokResult::Failed;
    LyrSetDrawZoom(db, seen.slot->layer, zooms[0], zooms[1]);
    LyrSetLabelZoom(db, seen.slot->layer, zooms[2], zooms[3]);
    return TokResult::Ok;
}

TEST_F(LayerTest, ACompanionFileRoundTripsExactDoublesAndClearsItsLayersDirtyBytes)
{
    LyrSetSettingsHandlers(*db, LyrSettingsHandlers{ReadZooms, WriteZooms, nullptr, nullptr, 77});
    FileSlot& geo = OpenFile(1, "LAKES", FileKind::Geographic);
    const LayerId lakes = Make(geo, "lakes", LayerType::Region);
    const LayerId other = Make(OpenFile(2, "X", FileKind::Table), "X", LayerType::Notype);
    // Values that rounding in the text would spoil: 0.1 and 2/3 have no exact binary form, and the
    // third needs 17 significant digits. The first pair also has its low value above its high one,
    // which must come back unswapped.
    const double exact[4] = {0.1, 1e-300, 123456.78901234568, 2.0 / 3.0};
    ASSERT_EQ(LyrSetDrawZoom(*db, lakes, exact[0], exact[1]), 0);
    ASSERT_EQ(LyrSetLabelZoom(*db, lakes, exact[2], exact[3]), 0);

    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = testing::TempDir() + "lakes-" + std::to_string(getpid()) + ".lay";
    ASSERT_EQ(LyrWriteSettingsFile(*db, path, 1), 1);
    EXPECT_EQ(seen.slot, &geo);
    // The 77 given with the handlers comes back to them as `a`.
    EXPECT_EQ(seen.a, 77);
    EXPECT_EQ(seen.b, 1);
    EXPECT_EQ(Rec(lakes).dirty, 0);
    // The layer of the other file keeps the dirty byte it got when made, as only slot 1 was
    // written.
    EXPECT_EQ(Rec(other).dirty, 1);

    // Wipes the zooms so that the checks below can pass only on values from the file.
    LyrSetDrawZoom(*db, lakes, 0, 0);
    LyrSetLabelZoom(*db, lakes, 0, 0);
    ASSERT_EQ(LyrReadSettingsFile(*db, path, 1), 1);
    double lo = 0, hi = 0;
    LyrGetDrawZoom(*db, lakes, lo, hi);
    EXPECT_EQ(lo, exact[0]);
    EXPECT_EQ(hi, exact[1]);
    LyrGetLabelZoom(*db, lakes, lo, hi);
    EXPECT_EQ(lo, exact[2]);
    EXPECT_EQ(hi, exact[3]);

    // No such open file, and a file that cannot be written, fail; the dirty bytes then stay.
    EXPECT_EQ(LyrReadSettingsFile(*db, path, 9), 0);
    // Set again by hand, so that a failed write which cleared it would show.
    Rec(lakes).dirty = 1;
    EXPECT_EQ(LyrWriteSettingsFile(*db, "/nonexistent-dir/lakes.lay", 1), 0);
    EXPECT_EQ(Rec(lakes).dirty, 1);
    std::filesystem::remove(path);
}

} // namespace
