// Fonts as Qt fonts. Internal to the platform.
#pragma once

#include "platform/font.h"

#include <QFont>

/// The Qt font of a handle (the default font for none or an unknown handle), and its angle.
QFont FontQFont(FontHandle font);
int FontAngle(FontHandle font);
