// Reading colours out of drawn images: the colour of a colour value, closeness of two colours,
// the swatches of a legend and the bounds of what is drawn.
#pragma once

#include "platform/colour.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <vector>

/// Legend swatches are at least this many pixels wide and high.
inline constexpr int kTestSwatchRun = 8;

inline QColor TestQColor(ColourValue c)
{
    const Rgb rgb = ClrToRgb(c);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

/// Each channel within the tolerance.
inline bool TestNear(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

/// The colours of the swatches of a legend in the image rectangle, top to bottom: blocks of
/// kTestSwatchRun or more rows that hold a run of kTestSwatchRun or more pixels of one colour that
/// is neither the white ground nor a grey of outlines (text strokes are thinner).
inline std::vector<QColor> TestFindSwatches(const QImage& image, const QRect& area)
{
    const auto plain = [](const QColor& c) {
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 12;
    };
    std::vector<QColor> swatches;
    int blockStart = -1;
    QColor blockColour;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        QColor found;
        bool has = false;
        for (int x = area.left(), run = 0; y <= area.bottom() && x <= area.right() && !has; ++x) {
            const QColor c = image.pixelColor(x, y);
            run = x > area.left() && c == image.pixelColor(x - 1, y) ? run + 1 : 1;
            if (run >= kTestSwatchRun && !plain(c)) {
                found = c;
                has = true;
            }
        }
        if (has && blockStart >= 0 && found == blockColour)
            continue;
        if (blockStart >= 0 && y - blockStart >= kTestSwatchRun)
            swatches.push_back(blockColour);
        blockStart = has ? y : -1;
        blockColour = found;
    }
    return swatches;
}

/// The bounding box of everything that is not white (empty when the image is blank).
inline QRect TestInkBounds(const QImage& image)
{
    constexpr int kWhiteEnough = 230;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < kWhiteEnough) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
