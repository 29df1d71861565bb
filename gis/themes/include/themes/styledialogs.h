// The label, frame and description style dialogs, and the samples that show those styles inside
// other dialogs.
//
// A sample covers an area control of a dialog: it paints the style it is given and, when clicked,
// runs the matching style dialog on it and paints again. The style is reached through a getter and
// a setter, so that a sample can show a style that lives in a dialog's working record. A style
// dialog edits a working copy and gives it back only on OK.
#pragma once

#include "graf/attr.h"

#include <cstdint>
#include <functional>

class Dialog;

/// Dialog template numbers.
inline constexpr std::uint16_t kLabelStyleDialogId = 1041;
inline constexpr std::uint16_t kFrameStyleDialogId = 1143;
inline constexpr std::uint16_t kDescStyleDialogId = 1001;

template <typename T> struct StyleRef
{
    std::function<T()> get;
    std::function<void(const T&)> set;
};

/// Install a sample on an area control; false when the dialog has no such control.
bool LblInstallSample(Dialog& dialog, std::uint16_t item, StyleRef<GraphicAttr> style);
bool PageInstallFrameSample(Dialog& dialog, std::uint16_t item, StyleRef<GraphicAttr> style);
bool PageInstallDescSample(Dialog& dialog, std::uint16_t item, StyleRef<TextAttr> style);

/// Run a style dialog on a style; true when it ended with OK (the style then holds the edit).
bool LblStyleDialog(GraphicAttr& style);
bool PageFrameStyleDialog(GraphicAttr& style);
bool PageDescStyleDialog(TextAttr& style);

/// Registers the three dialogs' schemas.
void StyleRegisterDialogs();
