// Drawings: the free-hand text form of the page and map drawings, as a project's drawing blocks
// hand it to the drawing-object store, read into a clean store (as the current form and as the
// older page form), then every stored object read back (record, points, text) through the
// store's tree, and both drawings written out again.
//
// Input: the free-hand text. The seeds in cases/drawing/ are drawings of every object kind, in
// groups, on the page and on the map; TAVOR_FUZZ_MAKE_SEEDS=<folder> writes them.
#include "display/page.h"
#include "drawing/freehand.h"
#include "drawing/store.h"
#include "freehandkeep.h"
#include "fuzzsupport.h"
#include "geometry/coordsys.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "qel/error.h"
#include "sys/textattr.h"
#include "tok/stream.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr MapRect kPage{0, 0, 7999, 5999};
constexpr MapRect kMapFrame{1000, 1000, 5000, 4000};
constexpr MapRect kWorld{-100000000, 30000000, -92000000, 36000000};
/// Objects visited per drawing; the store holds at most 32767.
constexpr int kMaxVisits = 40000;

void CleanStore()
{
    DobjDestroyStore();
    DobjForgetKeptDrawings();
    DobjInitStore(false, 0);
}

void Visit(DobjId parent, int& budget)
{
    for (const DobjId id : DobjChildren(parent)) {
        if (--budget < 0)
            return;
        const DrawObject object = DobjRead(id);
        if (object.kind == DobjKind::Group)
            Visit(id, budget);
        else
            DobjGetPoints(id);
    }
}

void ReadBack()
{
    for (const DobjId root : {kDobjPageRoot, kDobjMapRoot}) {
        int budget = kMaxVisits;
        Visit(root, budget);
        std::string text;
        TokStream out(&text);
        DobjWriteFreehand(root.value, out, true);
    }
}

GraphicAttr Outline()
{
    GraphicAttr attr;
    attr.drawFlags = kDrawOutline;
    attr.line = {kColourBlack, 1, 10, 0};
    return attr;
}

/// One drawing of each kind of object, grouped in part, written in the free-hand form.
void MakeSeeds(const std::string& folder)
{
    for (const DobjDrawing drawing : {DobjDrawing::Page, DobjDrawing::Map}) {
        CleanStore();
        DobjSetCurrentDrawing(drawing);
        const bool map = drawing == DobjDrawing::Map;
        const std::int32_t x = map ? -99000000 : 1000, y = map ? 31000000 : 1000, d = map ? 500000 : 500;
        GraphicAttr text;
        text.text = TextAttrInit(0, 12.0f, 0x01000000, false, false);
        text.text.size = 1200;
        GraphicAttr symbol;
        symbol.symbol = {kColourBlack, 0, 35, 150};
        const DobjId rect = DobjMakeObject(DobjKind::Rectangle, Outline(),
                                           {{{x, y}, {x, y + d}, {x + 2 * d, y + d}, {x + 2 * d, y}}, {}});
        const DobjId label =
            DobjMakeObject(DobjKind::Text, text, {{{x + d, y + d}}, "Two \"quoted\"\nlines"});
        DobjMakeObject(DobjKind::Polyline, Outline(), {{{x, y}, {x + d, y + 2 * d}, {x + 3 * d, y}}, {}});
        DobjMakeObject(DobjKind::Polygon, Outline(), {{{x, y}, {x + d, y + 3 * d}, {x + 2 * d, y}}, {}});
        DobjMakeObject(DobjKind::Symbol, symbol, {{{x + 4 * d, y + 4 * d}}, {}});
        const DobjId group = DobjNewId();
        DobjSetAttr(group, '=', {{}, static_cast<int>(DobjKind::Group)});
        for (const DobjId id : {rect, label}) {
            DobjUnlink(DobjRootOf(drawing), id);
            DobjAppendChild(group, id);
        }
        DobjAppendChild(DobjRootOf(drawing), group);
        std::string out;
        {
            TokStream stream(&out); // flushed when it ends
            DobjWriteFreehand(DobjRootOf(drawing).value, stream, true);
        }
        std::ofstream(folder + (map ? "/map.txt" : "/page.txt"), std::ios::binary) << out;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartMessages();
    CrdKitStart(FuzzSystemDir());
    CoordSysDef ll;
    if (CrdParseName("LL", ll) != 0 || CrdSetupProjection(ll, GeoProjection()) != 0)
        std::abort();
    MapProjection() = GeoProjection();
    GrafStart();
    if (!StyleLoadConfig(FuzzSystemDir() + "/mero.cfg"))
        std::abort();
    PageInitElements();
    SGrafSetViewport(kElemVirtualPage, kPage);
    SGrafSetWorldWindow(kElemVirtualPage, kPage);
    SGrafSetViewport(kElemMap, kMapFrame);
    SGrafSetWorldWindow(kElemMap, kWorld);
    if (const char* folder = std::getenv("TAVOR_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const int drawing : {kFreehandFromFile, kFreehandOlderPage}) {
        CleanStore();
        TokStream in(text);
        DobjReadFreehand(in, drawing);
        ReadBack();
    }
    FuzzEndInput();
    return 0;
}
