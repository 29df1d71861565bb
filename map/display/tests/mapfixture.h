// The fixture of the map drawing tests: the sample states and counties opened through a real map
// database (with the theme store and the counties' UNEMP column served as in the theme tests), the
// graphics layer with the style library, and a page window of 1600 x 1000 pixels whose paint
// handling is the page window's: a drawing context on the window, the paint area as clip window,
// MapRedraw. The page is a landscape letter sheet with the map frame, a title and a scale bar.
#pragma once

// The map database before Qt, whose keyword macros clash with its member names.
// clang-format off
#include "themefixture.h"
// clang-format on
#include "display/image.h"
#include "display/layers.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/pageview.h"
#include "display/prefs.h"
#include "display/redraw.h"
#include "display/scalebar.h"
#include "display/views.h"
#include "graf/connect.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "testsupport/ui.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

inline constexpr int kPageWidth = 1600;
inline constexpr int kPageHeight = 1000;
inline constexpr std::int32_t kStates = 49;

class MapTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        CoordSysDef ll;
        ASSERT_EQ(CrdParseName("LL", ll), 0);
        ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
        MapProjection() = GeoProjection();
        GrafStart();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        PageInitElements();
        SbarInitSettings();
        LegInitSettings();
        MapPrefs() = MapDisplayPrefs{};
        frame = WindowCreate({}, WindowClass{"Tavor", {}, 0, {}, {}, kRgbWhite},
                             {{0, 0, kPageWidth + 200, kPageHeight + 200}, true});
        ASSERT_TRUE(frame);
        window = WindowCreate(
            frame, WindowClass{"Page", [this](EventRecord& e) { return Filter(e); }, 0, {}, {}, kRgbWhite},
            {{0, 0, kPageWidth, kPageHeight}, true});
        ASSERT_TRUE(window);
        // The placement is the outer rectangle: grow it by the decorations.
        DeviceRect client = WindowClientRect(window);
        ScreenRect outer = WindowScreenRect(window);
        outer.right += kPageWidth - client.Width();
        outer.bottom += kPageHeight - client.Height();
        WindowSetScreenRect(window, outer);
        client = WindowClientRect(window);
        ASSERT_EQ(client.Width(), kPageWidth);
        ASSERT_EQ(client.Height(), kPageHeight);
        SGrafSetDefaultWindow(window);
        SGrafSetDefaultDeviceRect({0, 0, kPageWidth - 1, kPageHeight - 1});
        SGrafSelectDevice(OutputKind::PageWindow);
        LayOutPage();
        counties = Counties();
        states = OpenSample("us_states");
        MapResetPageView();
        MapZoomAllViews();
    }
    void TearDown() override
    {
        WindowDestroy(frame);
        MapImageReset();
        MapViewsReset();
        MapRequestRedraw(false);
        MapSetRedrawFlags(0);
        PageSetOutputTarget(kOutputWindow);
        GrafStop();
        ThemeTest::TearDown();
    }

    /// The sheet, the frame inside it, the map frame, a title band above the map and a scale bar
    /// below it (page units); the theme legend is left off the page.
    static void LayOutPage()
    {
        Place(kElemVirtualPage, {0, 0, 11000, 8500});
        Place(kElemFrame, {200, 200, 10800, 8300});
        SGrafSetViewport(kElemMap, {400, 1500, 10600, 7600});
        Place(kElemTitle, {400, 7700, 10600, 8200});
        Place(kElemScaleBar, {400, 400, 4400, 1400});
        PageElementAt(7).present = 0;
    }
    static void Place(PageElementId id, const MapRect& r)
    {
        SGrafSetViewport(id, r);
        SGrafSetWorldWindow(id, r);
    }

    /// The page window's paint handling.
    FilterResult Filter(EventRecord& e)
    {
        if (!e.Is(EventCode(FrameworkEvent::Paint)) || e.phase != EventPhase::Before)
            return FilterResult::Continue;
        const PaintData* paint = EventPointer<PaintData>(e.p1);
        const std::uint16_t began = SGrafBegin(window, DcHandle{});
        if (paint != nullptr)
            SGrafSetClipWindow(
                MapRect{paint->area.xmin, paint->area.ymin, paint->area.xmax - 1, paint->area.ymax - 1});
        ++paints;
        lastResult = MapRedraw();
        SGrafSetClipWindow(std::nullopt);
        SGrafEnd(began);
        return FilterResult::Continue;
    }

    /// Plain styles: pale counties with grey outlines, states outlined in black.
    void PlainStyles()
    {
        FillAttr fill{ClrExplicit(250, 235, 200), ClrExplicit(250, 235, 200), 1, kDensityFull};
        LineAttr grey{ClrExplicit(150, 150, 150), 1, 0, 0};
        LineAttr black{kColourBlack, 1, 20, 0};
        FillAttr none{kColourNone, kColourNone, 0, 0};
        ASSERT_GE(LyrSetFillAttr(*db_, counties, kStyleAll, fill), 0);
        ASSERT_GE(LyrSetLineAttr(*db_, counties, kStyleAll, grey), 0);
        ASSERT_GE(LyrSetFillAttr(*db_, states, kStyleAll, none), 0);
        ASSERT_GE(LyrSetLineAttr(*db_, states, kStyleAll, black), 0);
    }

    /// Paints what is invalid now, as the event loop would.
    void Repaint() { WindowUpdateNow(window); }

    /// Invalidates everything and paints.
    DrawResult RedrawAll()
    {
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
        Repaint();
        return lastResult;
    }

    /// The page window's client area as the screen shows it.
    QImage Screen()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* w : top->findChildren<QWidget*>())
                if (w->isVisible() && w->size() == QSize(kPageWidth, kPageHeight))
                    return TestGrab(*w);
        return {};
    }

    /// The map image's pixels.
    static QImage MapImage() { return TestBitmapImage(MapImageBitmap()); }

    static void Save(const QImage& image, const std::string& name)
    {
        image.save(
            QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/display_" + name + ".png"));
    }

    /// Features marked drawn by the last window redraw.
    std::int32_t DrawnMarks() { return FlgCountBit(*db_, kFlagKindAll, DrawnFlag); }

    WindowHandle frame, window;
    LayerId counties, states;
    int paints = 0;
    DrawResult lastResult = 0;
};
