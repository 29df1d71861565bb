// A fresh graphics state for every test, message boxes answered and recorded, and off-screen
// bitmaps to draw into.
#pragma once

#include "graf/connect.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "platform/dc.h"
#include "platform/msgbox.h"
#include "qel/message.h"
#include "testsupport/ui.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class GrafTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
        GrafStart();
        previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            boxes.push_back(request.text);
            return MsgBoxAnswer::Ok;
        });
    }
    void TearDown() override
    {
        MsgBoxSetResponder(previous_);
        GrafStop();
    }

    /// Opens a white bitmap of the size and points elements 0 and 2 at it (one VDC unit a pixel).
    DcHandle OpenBitmap(int width, int height)
    {
        const DcHandle dc = DcOpenBitmap({}, width, height);
        SGrafSetDefaultDeviceRect(
            {0, 0, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1)});
        SGrafSelectDevice(OutputKind::Bitmap);
        return dc;
    }

    /// Closes the bitmap and gives its image; saved under the name in the build's test output.
    QImage CloseBitmap(DcHandle dc, const std::string& name)
    {
        const BitmapHandle bitmap = DcCloseBitmap(dc);
        QImage image = TestBitmapImage(bitmap);
        image.save(
            QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/graf_" + name + ".png"));
        BitmapDelete(bitmap);
        return image;
    }

    /// Pixels that are not white.
    static int Inked(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(255, 255, 255))
                    ++n;
        return n;
    }

    std::vector<std::string> boxes;

private:
    MsgBoxResponder previous_;
};
