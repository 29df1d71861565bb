// The theme store: records by layer and slot, kinds fitted to the geometry, the defaults, the
// accessors' rules and the project's modified flag.
#include "display/thmstats.h"
#include "lyrnew/lookup.h"
#include "themefixture.h"

namespace themetest {
namespace {

using Store = ThemeTest;

int modifiedCalls = 0;
void CountModified()
{
    ++modifiedCalls;
}

TEST_F(Store, SlotsAndKindFilters)
{
    const LayerId layer = OpenSample("us_states");
    // Slots 2 and -1 are refused before anything is made, although the last argument asks for a
    // new record. The count of 1 below is the defaults record.
    EXPECT_EQ(ThmGetRecord(layer, 2, ThemeFilter::Any, true), nullptr);
    EXPECT_EQ(ThmGetRecord(layer, -1, ThemeFilter::Any, true), nullptr);
    EXPECT_EQ(ThmRecordCount(), 1); // nothing was made
    EXPECT_EQ(ThmGetRecord(layer, 0, ThemeFilter::Any, false), nullptr);
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 2;
    h.kind = {ThemeKind::RangedFill, ThemeKind::PropSymbol};
    ASSERT_EQ(ThmSetHeader(layer, h), 0);
    // The filter is held against the kind in the slot asked for. Slot 1 holds PropSymbol, so
    // Ranged gets null and NonRanged gets the record, while slot 0 with RangedFill passes Ranged.
    EXPECT_EQ(ThmGetRecord(layer, 1, ThemeFilter::Ranged, false), nullptr);
    EXPECT_NE(ThmGetRecord(layer, 1, ThemeFilter::NonRanged, false), nullptr);
    EXPECT_NE(ThmGetRecord(layer, 0, ThemeFilter::Ranged, false), nullptr);
    EXPECT_EQ(ThmLayerHasThemes(layer), 1);
    RangeSettings rs;
    // The getters apply the same split: range settings of a proportional slot and proportional
    // settings of a ranged slot both give -1.
    EXPECT_EQ(ThmGetRangeSettings(layer, 1, false, rs), -1);
    ProportionalRecord pr;
    EXPECT_EQ(ThmGetProportional(layer, 0, false, pr), -1);
    // Kinds from files may be anything: outside the table a kind is neither ranged nor proportional.
    for (int code : {-3, 7, 9, 300}) {
        SCOPED_TRACE(code);
        const auto kind = static_cast<ThemeKind>(code);
        // Of the four codes 7 alone counts as ranged, and none has a proportional index, so a
        // caller has to check for -1 before using the result as an index.
        EXPECT_EQ(ThmPropIndex(kind), -1);
        EXPECT_EQ(ThmKindIsRanged(kind), code == 7);
    }
}

TEST_F(Store, NewRecordsFitTheirKindsToTheGeometry)
{
    const LayerId region = OpenSample("us_states");
    const LayerId line = OpenSample("us_rivers");
    ThemeRecord* r = ThmGetRecord(region, 0, ThemeFilter::Any, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.kind[0], ThemeKind::RangedFill);
    EXPECT_EQ(r->header.kind[1], ThemeKind::RangedFill);
    r = ThmGetRecord(line, 0, ThemeFilter::Any, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.kind[0], ThemeKind::RangedLine);
    EXPECT_EQ(r->header.kind[1], ThemeKind::RangedLine);
    // A header read without a record fits the defaults' kinds too; proportional to proportional.
    ThmLoadRecord(0)->header.kind = {ThemeKind::PropFill, ThemeKind::DotDensity};
    // With its record gone, the rivers' header has to come from the defaults, which now hold
    // PropFill and DotDensity; on a line layer both turn into PropLine. The states keep the
    // RangedFill from when their record was made, so changed defaults do not reach existing
    // records.
    ThmDropRecord(line);
    ThemeHeader h;
    ThmGetHeader(line, h);
    EXPECT_EQ(h.kind[0], ThemeKind::PropLine);
    EXPECT_EQ(h.kind[1], ThemeKind::PropLine);
    ThmGetHeader(region, h); // the region's own record
    EXPECT_EQ(h.kind[0], ThemeKind::RangedFill);
}

TEST_F(Store, DroppingKeepsTheOtherRecordsReachable)
{
    const LayerId a = OpenSample("us_states");
    const LayerId b = OpenSample("us_rivers");
    const LayerId c = OpenSample("us_counties");
    for (LayerId id : {a, b, c}) {
        ThemeRecord* r = ThmGetRecord(id, 0, ThemeFilter::Any, true);
        ASSERT_NE(r, nullptr);
        r->body[0].title = "layer " + std::to_string(id.value);
    }
    EXPECT_EQ(ThmRecordCount(), 4);
    // The middle one of three records goes, and c, made after it, has to stay reachable. A second
    // drop finds nothing and still returns 0.
    EXPECT_EQ(ThmDropRecord(b), 0);
    EXPECT_EQ(ThmDropRecord(b), 0); // absent
    EXPECT_EQ(ThmRecordCount(), 3);
    EXPECT_EQ(ThmGetRecord(a, 0, ThemeFilter::Any, false)->body[0].title, "layer " + std::to_string(a.value));
    EXPECT_EQ(ThmGetRecord(c, 0, ThemeFilter::Any, false)->body[0].title, "layer " + std::to_string(c.value));
    EXPECT_EQ(ThmGetRecord(b, 0, ThemeFilter::Any, false), nullptr);
    // A closed file's layer is stale; the defaults record stays.
    CloseLayer(a);
    ThmDropStaleRecords();
    EXPECT_EQ(ThmRecordCount(), 2);
    EXPECT_EQ(ThmGetRecord(a, 0, ThemeFilter::Any, false), nullptr);
    EXPECT_NE(ThmGetRecord(c, 0, ThemeFilter::Any, false), nullptr);
    EXPECT_EQ(ThmLoadRecord(0)->layer, kThmDefaultsLayer);
    // Dropping by list.
    const std::uint8_t ids[] = {static_cast<std::uint8_t>(c.value)};
    // The list names c alone, so the drop takes the count from 2 to 1, the defaults record. The
    // list stays the test's own and is freed after its last use.
    const DlgListHandle list = LyrListFromBytes(*db_, ids);
    ThmDropListRecords(list);
    DlgListFree(list);
    EXPECT_EQ(ThmRecordCount(), 1);
}

TEST_F(Store, HeadersClearUnusedLegendFramesAndTitlesFollowTheField)
{
    const LayerId layer = OpenSample("us_states");
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 2;
    h.field = {"POP", "AREA"};
    ThmSetHeader(layer, h);
    ThemeRecord* r = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    r->body[0].legendFrame = 7;
    r->body[1].legendFrame = 8;
    h.themesInUse = 1;
    // Going from 2 themes to 1 leaves slot 1 without a theme, so its frame 8 becomes -1 while slot
    // 0 keeps frame 7.
    ThmSetHeader(layer, h);
    EXPECT_EQ(r->body[0].legendFrame, 7);
    EXPECT_EQ(r->body[1].legendFrame, -1);

    RangedLegendSettings legend;
    ASSERT_EQ(ThmGetRangedLegend(layer, 0, legend), 0);
    EXPECT_EQ(legend.title, "POP"); // an empty title shows the field
    // The getter handed out the field name as title. Writing it back must store an empty title, or
    // the title would be frozen at POP and stop following the field. The 200 characters of
    // othersText are cut to kThmTextMax in the same call.
    legend.title = "POP";
    legend.othersText = std::string(200, 'x');
    ASSERT_EQ(ThmSetRangedLegend(layer, 0, legend), 0);
    EXPECT_EQ(r->body[0].title, "");
    EXPECT_EQ(r->body[0].othersText.size(), kThmTextMax);
    legend.title = "People";
    ThmSetRangedLegend(layer, 0, legend);
    ThmGetRangedLegend(layer, 0, legend);
    EXPECT_EQ(legend.title, "People");

    // Dot density keeps its own pattern, and its entry count is the negative row.
    h.kind[1] = ThemeKind::DotDensity;
    h.themesInUse = 2;
    ThmSetHeader(layer, h);
    PropLegendSettings prop;
    ASSERT_EQ(ThmGetPropLegend(layer, 1, prop), 0);
    // This is not the body's entryCount, which starts at 3. For dot density the setting is
    // dotNegativeRow plus one: writing 2 stores 1.
    EXPECT_EQ(prop.entryCount, 1);
    prop.entryCount = 2;
    prop.pattern = "#,### people";
    ThmSetPropLegend(layer, 1, prop);
    EXPECT_EQ(r->body[1].dotNegativeRow, 1);
    EXPECT_EQ(r->body[1].dotPattern, "#,### people");
    EXPECT_EQ(r->body[1].propPattern, "");
}

TEST_F(Store, AspectsOfTheOtherThemeBecomeNeutral)
{
    const LayerId layer = OpenSample("us_states");
    GraphicAttr style;
    // Pattern 7, line width 99 and symbol 60 differ from the neutral 1, 50 and 33 expected below,
    // so a reset cannot go unnoticed.
    style.fill.pattern = 7;
    style.fill.density = 40;
    style.fill.foreground = ClrExplicit(10, 20, 30);
    style.line.width = 99;
    style.symbol.number = 60;
    style.symbol.colour = ClrExplicit(1, 2, 3);
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.themesInUse = 1;
    ThmSetHeader(layer, h);
    // With one theme in use there is nothing to share, so the style passes through whole, even for
    // slot 1.
    GraphicAttr one = style;
    ThmApplyAspects(layer, 1, one);
    EXPECT_EQ(one, style);

    h.themesInUse = 2; // owners 0, 0, 1: slot 1 keeps only its colours
    ThmSetHeader(layer, h);
    GraphicAttr two = style;
    ThmApplyAspects(layer, 1, two);
    // ThmApplyAspects changes the style in place, hence a fresh copy for each call. What slot 0
    // owns is replaced here by fixed neutral values.
    EXPECT_EQ(two.fill.pattern, 1);
    EXPECT_EQ(two.symbol.number, 33);
    EXPECT_EQ(two.fill.density, kDensityFull);
    EXPECT_EQ(two.line.width, 50);
    EXPECT_EQ(two.symbol.size, 200);
    EXPECT_EQ(two.fill.foreground, style.fill.foreground);
    EXPECT_EQ(two.symbol.colour, style.symbol.colour);
    GraphicAttr zero = style;
    // Slot 0 is the mirror image: it keeps pattern 7 and loses its colours, because colourOwner is
    // 1.
    ThmApplyAspects(layer, 0, zero);
    EXPECT_EQ(zero.fill.pattern, 7);
    EXPECT_EQ(zero.fill.foreground, ColourValue{0x01000000});
    EXPECT_EQ(zero.fill.background, ColourValue{0x01FFFFFF});
    EXPECT_EQ(zero.symbol.colour, ColourValue{0x01000000});
}

TEST_F(Store, TheDefaults)
{
    const ThemeRecord& d = *ThmLoadRecord(0);
    EXPECT_EQ(d.layer, kThmDefaultsLayer);
    EXPECT_EQ(d.header.themesInUse, 0);
    EXPECT_EQ(d.header.colourOwner, 1);
    for (const ThemeBody& b : d.body) {
        EXPECT_EQ(b.ranges.count, 5);
        EXPECT_EQ(b.ranges.method, 5);
        EXPECT_TRUE(ThmIsNoValue(b.ranges.requestedMin));
        EXPECT_EQ(b.range[0].style.fill.foreground, ColourValue{0x010000FF});
        // With 5 ranges the ramp runs over steps 0 to 4: range 0 has the low colour, range 4 the
        // high one, and range 2 is half way. Ranges past the count, such as 31, take the high
        // colour.
        EXPECT_EQ(b.range[4].style.fill.foreground, ColourValue{0x01FF0000});
        EXPECT_EQ(b.range[31].style.line.colour, ColourValue{0x01FF0000});
        EXPECT_EQ(b.range[2].style.symbol.colour, ClrRampStep({0x010000FF}, {0x01FF0000}, 2, 4));
        EXPECT_EQ(b.range[2].style.symbol.number, 47);
        EXPECT_EQ(b.ranges.noData.style.fill.foreground, kColourNone);
        EXPECT_EQ(b.ranges.others.style.fill.foreground, kColourBlack);
        EXPECT_EQ(b.titleStyle.size, 2000);
        EXPECT_EQ(b.rowStyle.size, 1000);
        EXPECT_EQ(b.titleStyle.face, "Liberation Sans");
        EXPECT_EQ(b.entryCount, 3);
        EXPECT_EQ(b.legendFrame, -1);
        // The pairs follow the proportional index: 0 is the fill, 2 the symbol. The last pair's
        // 10000 is the dot count that divides the maximum for dot density.
        const std::pair<int, int> sizes[] = {{0, 100}, {5, 20}, {0, 500}, {0, 10000}};
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(b.prop[k].sizeLow, sizes[k].first);
            EXPECT_EQ(b.prop[k].sizeHigh, sizes[k].second);
            EXPECT_EQ(b.prop[k].positive.fill.foreground, ColourValue{0x0100FF00});
            EXPECT_EQ(b.prop[k].negative.line.colour, ColourValue{0x010000FF});
        }
    }
}

TEST_F(Store, PageRescaleScalesSizesAndTruncates)
{
    const LayerId layer = OpenSample("us_states");
    ThemeRecord* r = ThmGetRecord(layer, 0, ThemeFilter::Any, true);
    // Odd sizes tell truncation from rounding up: 201 times 0.5 is 100.5 and becomes 100, and 501
    // becomes 250.
    r->body[0].range[3].style.symbol.size = 201;
    r->body[1].prop[2].sizeHigh = 501; // proportional symbol
    r->body[1].prop[0].sizeHigh = 100; // proportional fill keeps its density sizes
    ASSERT_EQ(ThmScaleSizes(0.5), 0);
    r = ThmGetRecord(layer, 0, ThemeFilter::Any, false);
    EXPECT_EQ(r->body[0].range[3].style.symbol.size, 100);
    EXPECT_EQ(r->body[1].prop[2].sizeHigh, 250);
    EXPECT_EQ(r->body[1].prop[0].sizeHigh, 100);
    EXPECT_EQ(r->body[0].titleStyle.size, 1000);
    EXPECT_EQ(ThmLoadRecord(0)->body[0].range[0].style.line.width, 5); // every record
    ThmScaleSizes(1e9);                                                // saturates instead of wrapping
    // 5 times 1e9 does not fit 16 bits, so the stored width stops at INT16_MAX.
    EXPECT_EQ(ThmLoadRecord(0)->body[0].range[0].style.line.width, INT16_MAX);
}

TEST_F(Store, AChangedRecordMarksTheProjectModified)
{
    const LayerId a = OpenSample("us_states");
    const LayerId b = OpenSample("us_rivers");
    ThmGetRecord(a, 0, ThemeFilter::Any, true);
    ThmGetRecord(b, 0, ThemeFilter::Any, true);
    // Installed after both records are made, so their creation is not counted. The previous
    // notifier is kept and put back at the end.
    const ThmModifiedNotifier before = ThmSetModifiedNotifier(CountModified);
    modifiedCalls = 0;
    ThmGetRecord(a, 0, ThemeFilter::Any, false);
    ThmGetRecord(b, 0, ThemeFilter::Any, false); // unchanged
    EXPECT_EQ(modifiedCalls, 0);
    // A change is noticed when the store moves on from the record, not when it is made. Writing to
    // b and reading b again leaves the count at 0; asking for a makes it 1.
    ThmSetRowText(b, 0, 3, "Big rivers");
    ThmGetRecord(b, 0, ThemeFilter::Any, false); // still the same record
    EXPECT_EQ(modifiedCalls, 0);
    ThmGetRecord(a, 0, ThemeFilter::Any, false);
    EXPECT_EQ(modifiedCalls, 1);
    ThmSetEntryValue(a, 1, 2, 12.5);
    // Flushing checks the current record without moving to another one, so the change to a brings
    // the count to 2.
    ThmFlushCache();
    EXPECT_EQ(modifiedCalls, 2);
    ThmSetModifiedNotifier(before);
}

TEST_F(Store, ProportionalReferencesAndDefaultsFromALayer)
{
    const LayerId layer = SmallLayer({10, 40, 25});
    OneTheme(layer, ThemeKind::DotDensity, "V");
    ProportionalRecord p;
    ASSERT_EQ(ThmGetProportional(layer, 0, true, p), 0);
    // The low reference is the value of one dot: 40 over 10000 dots, 0.004. The high one is the
    // maximum itself.
    EXPECT_DOUBLE_EQ(p.low, 40.0 / 10000); // maximum over the dot count
    EXPECT_DOUBLE_EQ(p.high, 40);
    ThemeHeader h;
    ThmGetHeader(layer, h);
    h.kind[0] = ThemeKind::PropSymbol;
    ThmSetHeader(layer, h);
    ASSERT_EQ(ThmGetProportional(layer, 0, true, p), 0);
    EXPECT_DOUBLE_EQ(p.low, 10); // the minimum
    p.sizeHigh = 900;
    ASSERT_EQ(ThmSetProportional(layer, 0, p), 0);

    // The layer's kinds and settings become the defaults, here PropSymbol and the size 900 in
    // prop[2]. What belongs to this layer alone, its field and its count of themes in use, is
    // cleared.
    ASSERT_EQ(ThmMakeDefaults(layer), 0);
    const ThemeRecord& d = *ThmLoadRecord(0);
    EXPECT_EQ(d.layer, kThmDefaultsLayer);
    EXPECT_EQ(d.header.themesInUse, 0);
    EXPECT_EQ(d.header.field[0], "");
    EXPECT_EQ(d.header.kind[0], ThemeKind::PropSymbol);
    EXPECT_EQ(d.body[0].prop[2].sizeHigh, 900);
    EXPECT_EQ(ThmMakeDefaults(LayerId{200}), -1);
}

} // namespace
} // namespace themetest
