// The drawing style dialogs: the style new drawing objects are made with (the default drawing
// attributes), edited and applied at once to the selected objects of the drawing the tools work
// on. Cancel changes nothing.
#pragma once

#include "graf/attr.h"

#include <cstdint>
#include <functional>

/// Template numbers of the three dialogs.
inline constexpr std::uint16_t kObjectStyleDialog = 1073;
inline constexpr std::uint16_t kSymbolStyleDialog = 1131;
inline constexpr std::uint16_t kTextStyleDialog = 1141;

/// The kinds each dialog restyles (groups pass the style to all their members).
inline constexpr std::uint8_t kObjectStyleKinds = 55; // lines, polygons, rectangles, texts, groups
inline constexpr std::uint8_t kSymbolStyleKinds = 40; // symbols, groups

/// Registers the three schemas.
void DobjRegisterStyleDialogs();

/// The commands: the general style (fill, outline, shadow, rounded corners), the symbol style and
/// the text style. Each returns 1.
int DobjObjectStyleDialog();
int DobjSymbolStyleDialog();
int DobjTextStyleDialog();

/// What OK does, without a dialog: the edited style becomes the default and goes to the selected
/// objects of the kinds in the current drawing (redrawing the page when there were any).
void DobjApplyDefaultToSelection(std::uint8_t kinds);

/// What the general style's OK gives the page's own elements when the tools work on the page
/// drawing: the routine gives the style to the frames of the selected page elements and says
/// whether there were any. Start-up installs the page tools' routine; none leaves the elements be.
using DobjPageElementStyler = std::function<bool(const GraphicAttr&)>;
void DobjSetPageElementStyler(DobjPageElementStyler styler);

/// The dialog that a click on the text style's box sample runs on the text's style (its outline,
/// fill, shadow and corners): true when it was confirmed. Start-up installs the frame style dialog;
/// none leaves the sample a picture only.
using DobjBoxStyleDialog = std::function<bool(GraphicAttr&)>;
void DobjSetBoxStyleDialog(DobjBoxStyleDialog run);
