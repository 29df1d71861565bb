// Pictures as Qt images. Internal to the platform.
#pragma once

#include "platform/window.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

/// The picture as an icon; a null icon when there is no such picture.
QIcon PictureIcon(PictureId picture);

/// The picture rendered at a logical size and pixel ratio; a null image when there is none.
QImage PictureImage(PictureId picture, QSize logical, double ratio);

/// Paints the picture scaled into a rectangle; false when there is no such picture.
bool PicturePaint(QPainter& painter, PictureId picture, const QRectF& target);
