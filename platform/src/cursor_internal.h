// What the platform's windows share with its cursors: the framework's shape of a standard cursor.
#pragma once

#include "platform/cursor.h"

#include <Qt>

/// The framework's cursor shape for a standard cursor (the arrow for any other).
Qt::CursorShape CursorShapeOf(CursorId cursor);
