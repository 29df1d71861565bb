// A clean drawing-object store over the element-drawing fixture: the system texts, the coordinate
// kit in latitude / longitude, the graphics layer, a page of 8 by 6 inches and a map element that
// shows 8 by 6 degrees; and helpers that make objects as the tools do.
#pragma once

#include "../../display/tests/displayfixture.h"
#include "drawing/draw.h"
#include "drawing/store.h"

inline constexpr MapRect kTestPage{0, 0, 7999, 5999};
inline constexpr MapRect kTestMapFrame{1000, 1000, 5000, 4000};
inline constexpr MapRect kTestWorld{-100000000, 30000000, -92000000, 36000000};

class DrawingTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        DobjDestroyStore();
        DobjInitStore(false, 0);
        PlaceElement(kElemVirtualPage, kTestPage);
        PlaceMap(kTestMapFrame, kTestWorld);
    }
    void TearDown() override
    {
        DobjDestroyStore();
        DisplayTest::TearDown();
    }
};

/// A rectangle (its four corners) with a plain black outline.
inline DobjId Rect(DobjDrawing drawing, MapRect r)
{
    DobjSetCurrentDrawing(drawing);
    GraphicAttr attr;
    attr.drawFlags = kDrawOutline;
    attr.line = {kColourBlack, 1, 10, 0};
    return DobjMakeObject(DobjKind::Rectangle, attr,
                          {{{r.xmin, r.ymin}, {r.xmin, r.ymax}, {r.xmax, r.ymax}, {r.xmax, r.ymin}}, {}});
}

/// A text of size hundredths of a point.
inline DobjId Text(DobjDrawing drawing, MapPoint at, std::string text, std::uint16_t size)
{
    DobjSetCurrentDrawing(drawing);
    GraphicAttr attr;
    attr.text = TextAttrInit(0, size / 100.0f, 0x01000000, false, false);
    attr.text.size = size;
    return DobjMakeObject(DobjKind::Text, attr, {{at}, std::move(text)});
}

/// A symbol of size thousandths of an inch.
inline DobjId Symbol(DobjDrawing drawing, MapPoint at, std::uint16_t size)
{
    DobjSetCurrentDrawing(drawing);
    GraphicAttr attr;
    attr.symbol = {kColourBlack, 0, 35, size};
    return DobjMakeObject(DobjKind::Symbol, attr, {{at}, {}});
}

/// A group of page objects, last under the page root, its members in the order given.
inline DobjId PageGroup(std::initializer_list<DobjId> members)
{
    DobjSetCurrentDrawing(DobjDrawing::Page);
    const DobjId group = DobjNewId();
    DobjSetAttr(group, '=', {{}, static_cast<int>(DobjKind::Group)});
    for (const DobjId id : members) {
        DobjUnlink(kDobjPageRoot, id);
        DobjAppendChild(group, id);
    }
    DobjAppendChild(kDobjPageRoot, group);
    return group;
}
