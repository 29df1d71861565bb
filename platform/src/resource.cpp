// Lookup of the compiled resources.
#include "platform/resource.h"

#include "resource_internal.h"
#include "resource_table.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

// Scans the table row by row, so the first row with a number wins. The pointer returned refers to
// the table's own row, and null means that no row has the number; callers test for it before they
// use the row.
const PictureSource* FindPicture(PictureId picture)
{
    for (const PictureSource& source : ResourcePictureTable())
        if (source.number == picture.value)
            return &source;
    return nullptr;
}

// QByteArray copies the bytes here, and the explicit size means that the table's data needs no
// terminating zero.
QByteArray Bytes(std::span<const unsigned char> svg)
{
    return QByteArray(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size()));
}

/// A picture rendered at a size in device pixels.
using RenderedKey = std::tuple<std::uint32_t, int, int>;
// The limit counts images, whatever their size in bytes.
constexpr std::size_t kRenderedMax = 512;

// The map is built on first use and lives until the program exits. No lock guards it, so calls
// that reach it must stay on one thread.
std::map<RenderedKey, QImage>& Rendered()
{
    static std::map<RenderedKey, QImage> rendered;
    return rendered;
}

} // namespace

ResourceLookup PictureFind(PictureId picture)
{
    const PictureSource* source = FindPicture(picture);
    if (source == nullptr)
        return {{}, "no picture " + std::to_string(picture.value) + " in the resources"};
    QSvgRenderer renderer(Bytes(source->svg));
    // An SVG without a usable default size is refused as well, because SplashShow takes its window
    // size from there.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {{},
                "picture " + std::to_string(picture.value) + " (" + source->name +
                    ") is not a valid SVG picture"};
    // The result views the table's bytes, not the copy that the renderer parsed, so it stays
    // usable after the renderer is gone.
    return {source->svg, {}};
}

ResourceLookup MenuFind(MenuId menu)
{
    for (const MenuSource& source : ResourceMenuTable()) {
        if (source.number != menu.value)
            continue;
        if (source.items.empty())
            return {{}, "menu " + std::to_string(menu.value) + " (" + source.name + ") has no item"};
        // The bytes are the MenuItemSource records as they lie in memory, text pointers included,
        // so they have meaning only within this process and must be read back as that type.
        return {{reinterpret_cast<const unsigned char*>(source.items.data()), source.items.size_bytes()}, {}};
    }
    return {{}, "no menu " + std::to_string(menu.value) + " in the resources"};
}

QImage PictureImage(PictureId picture, QSize logical, double ratio)
{
    const PictureSource* source = FindPicture(picture);
    if (source == nullptr)
        return {};
    // lround takes halves away from zero: a logical width of 22 at ratio 1.25 is 27.5, which
    // becomes 28 device pixels.
    const int width = static_cast<int>(std::lround(logical.width() * ratio));
    const int height = static_cast<int>(std::lround(logical.height() * ratio));
    // Pictures never change: a button or cursor painted again reuses its image (QImage shares it).
    const RenderedKey key{picture.value, width, height};
    std::map<RenderedKey, QImage>& rendered = Rendered();
    if (const auto found = rendered.find(key); found != rendered.end())
        return found->second;
    QSvgRenderer renderer(Bytes(source->svg));
    if (!renderer.isValid())
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the SVG need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // Set after the drawing, so that the painter worked in plain device pixels. From here on a 32
    // pixel wide image with ratio 2 counts as 16 logical pixels wide.
    image.setDevicePixelRatio(ratio);
    // A full cache is emptied as a whole before the insertion. Images handed out earlier stay
    // valid, since each QImage shares ownership of its pixels.
    if (rendered.size() >= kRenderedMax)
        rendered.clear();
    rendered.emplace(key, image);
    return image;
}

// Parses and draws the SVG anew on each call and bypasses the cache of PictureImage, so the
// drawing follows the painter's own resolution.
bool PicturePaint(QPainter& painter, PictureId picture, const QRectF& target)
{
    const PictureSource* source = FindPicture(picture);
    if (source == nullptr)
        return false;
    QSvgRenderer renderer(Bytes(source->svg));
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, target);
    return true;
}

PictureSize PictureNaturalSize(PictureId picture)
{
    const PictureSource* source = FindPicture(picture);
    if (source == nullptr)
        return {};
    QSvgRenderer renderer(Bytes(source->svg));
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    return {size.width(), size.height()};
}

QIcon PictureIcon(PictureId picture)
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        const QImage image = PictureImage(picture, QSize(size, size), 1.0);
        // One size that fails makes the whole icon null, so a caller never gets an icon with only
        // some of the sizes.
        if (image.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
