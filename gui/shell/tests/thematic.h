// What the thematic-map tests of the running program share: opening sample files as the user
// opens them, driving the dialogs that a step opens, choosing a layer in the Layers dialog, and
// reading the page as drawn.
#pragma once

#include "db/access.h"
#include "db/database.h"
#include "db/fileslot.h" // before Qt, whose keywords it uses as names
#include "display/image.h"
#include "fixture.h"
#include "graf/transform.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "windows/fileopen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QImage>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

class ThematicMap : public RunningProgram
{
protected:
    /// Opens a copy of a sample's files as the user opens them: the map file, then its table.
    /// Gives the layer of the map file.
    LayerId OpenSample(const std::string& sample)
    {
        const std::filesystem::path maps = home_.File("maps");
        std::filesystem::create_directories(maps);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
            if (entry.is_regular_file() && entry.path().stem() == sample)
                std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
        LayerId layer;
        for (const char* extension : {".zgx", ".dbf"}) {
            FdlgOpenRequest request;
            request.path = (maps / (sample + extension)).string();
            // A table asks how it is to be opened: as it stands, linked by its settings.
            TestWhenShown asked(QStringLiteral("OpenTable"), [](QWidget& w) { Click(w, "OK"); });
            EXPECT_TRUE(FdlgOpenByKind(request)) << request.path;
            if (!layer.Valid() && request.file.Valid())
                layer = LyrFileLayer(*AppDatabase(), request.file.value);
        }
        Settle();
        return layer;
    }

    /// Runs `open`, and `drive` on the window of that name once it shows.
    template <typename Open>
    static void Drive(const char* window, Open open, std::function<void(QWidget&)> drive)
    {
        TestWhenShown when(QString::fromLatin1(window), [&](QWidget& w) { drive(w); });
        open();
        EXPECT_TRUE(when.Fired()) << window;
    }

    static void Click(QWidget& w, const char* name)
    {
        auto* button = TestFindChild<QAbstractButton>(w, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        TestClick(*button);
    }

    /// Clicks a style sample: the painted area that covers the sample's place.
    static void ClickSample(QWidget& dialog, const char* name)
    {
        QWidget* place = TestFindChild<QWidget>(dialog, QString::fromLatin1(name));
        ASSERT_NE(place, nullptr) << name;
        QCoreApplication::processEvents();
        QWidget* area = place->childAt(place->rect().center());
        TestClick(area != nullptr ? *area : *place);
    }

    /// Sets a spin box by typing its digits, which it follows as they come. No Enter: in a dialog
    /// that presses the default button.
    static void TypeDigits(QSpinBox& spin, int value)
    {
        spin.setFocus();
        spin.selectAll();
        QTest::keyClicks(&spin, QString::number(value));
    }

    /// The grid of a dialog's area control.
    static QAbstractItemView* GridIn(QWidget& w, const char* area = nullptr)
    {
        QWidget* place = area != nullptr ? TestFindChild<QWidget>(w, QString::fromLatin1(area)) : &w;
        return place != nullptr ? TestFindChild<QAbstractItemView>(*place, QStringLiteral("dlggrid"))
                                : nullptr;
    }

    /// Makes a layer the current layer of the Layers dialog by a click on its row.
    static void ChooseLayer(QWidget& layers, LayerId layer)
    {
        QAbstractItemView* table = GridIn(layers, "LayerTable");
        ASSERT_NE(table, nullptr);
        const std::string name =
            LyrGetNameText(*AppDatabase(), layer, kNameFull, kNameWithFile).value_or(std::string());
        int row = -1;
        for (int r = 0; r < table->model()->rowCount() && row < 0; ++r)
            if (table->model()->index(r, kNameColumn).data().toString() == QString::fromStdString(name))
                row = r;
        ASSERT_GE(row, 0) << name;
        ASSERT_TRUE(TestClickCell(*table, row, kNameColumn));
    }

    /// The widget pixel of a map point.
    QPoint PixelOf(MapPoint world) const
    {
        std::array<std::int32_t, 2> cells{world.x, world.y};
        SGrafCvtPoints(cells, kElemMap, kCvtWorldToDevice);
        return TestWidgetPoint(*TestWindowWidget(page_), cells[0], cells[1]);
    }

    /// The widget pixels of a page element.
    QRect ElementPixels(PageElementId element) const
    {
        SmallRect vdc{};
        EXPECT_TRUE(SGrafElementVdcRect(element, vdc));
        std::array<std::int32_t, 4> cells{vdc.xmin, vdc.ymin, vdc.xmax, vdc.ymax};
        SGrafCvtPoints(cells, element, kCvtVdcToDevice);
        const QWidget& client = *TestWindowWidget(page_);
        return QRect(TestWidgetPoint(client, cells[0], cells[3]),
                     TestWidgetPoint(client, cells[2], cells[1]));
    }

    /// The page as a full redraw paints it now.
    QImage Picture() const
    {
        Settle();
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
        WindowUpdateNow(page_);
        Settle();
        return TestGrab(*TestWindowWidget(page_));
    }

    /// The page as it stands on the screen, without a redraw of its own.
    QImage Screen() const
    {
        WindowUpdateNow(page_);
        Settle();
        return TestGrab(*TestWindowWidget(page_));
    }

    /// The layer table's column of layer names.
    static constexpr int kNameColumn = 1;
    static constexpr int kVisibleColumn = 2;
    static constexpr int kLabelsColumn = 4;
    static constexpr int kThemesColumn = 6;
};

/// Where two pictures differ: the number of pixels and the rectangle around them.
struct PictureDifference
{
    int pixels = 0;
    QRect area;
};

inline PictureDifference Compare(const QImage& a, const QImage& b)
{
    PictureDifference d;
    if (a.size() != b.size()) {
        d.pixels = -1;
        return d;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++d.pixels;
                d.area |= QRect(x, y, 1, 1);
            }
    return d;
}

inline std::ostream& operator<<(std::ostream& out, const PictureDifference& d)
{
    return out << d.pixels << " pixels differ in " << d.area.x() << "," << d.area.y() << " " << d.area.width()
               << "x" << d.area.height();
}
