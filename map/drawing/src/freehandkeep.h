// The text of a drawing that could not be read whole, kept so that saving writes it again.
#pragma once

#include "drawing/store.h"

#include <cstdint>
#include <string>

struct DrawingKeep
{
    std::string text;          // the block's text from its first line to its ENDFILE or close
    std::uint64_t changes = 0; // the drawing's change count after the read
};

/// True while the kept text stands for the drawing: it was kept and the drawing has not changed
/// (nor been cleared) since.
bool DobjKeptDrawingStands(DobjDrawing drawing);
void DobjForgetKeptDrawings();
