// A drop-down choice inside a window's client area: a list of texts, one of them current.
//
// Setting the items or the current row from the program tells nobody; a choice made by the user
// calls the change procedure with the new row. A handle names its choice until ChoiceDestroy or the
// destruction of its window.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using ChoiceHandle = Handle32<struct ChoiceTag>;
using ChoiceLabelHandle = Handle32<struct ChoiceLabelTag>;

/// Makes a drop-down at (left, top) of the window's client area, `width` logical pixels wide; none
/// when the window has no client area.
ChoiceHandle ChoiceCreate(WindowHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                          std::function<void(std::int32_t row)> changed);
bool ChoiceDestroy(ChoiceHandle choice);
/// Replaces the items (program bytes) and makes `current` current (-1: none).
void ChoiceSetItems(ChoiceHandle choice, const std::vector<std::string>& items, std::int32_t current);

/// Makes a one-line label at (left, top) of the window's client area that names a choice: its
/// mnemonic ('&' before a letter) gives the choice the focus. A width of 0 takes the text's own
/// width and moves the choice beside the label, centred on it; another width leaves the choice
/// where it is. None when the window has no client area. The label goes with its window.
ChoiceLabelHandle ChoiceCreateLabel(WindowHandle parent, ChoiceHandle choice, std::int32_t left,
                                    std::int32_t top, std::int32_t width, const std::string& text);
/// The shown text of a label made by ChoiceCreateLabel (mnemonic marks removed); empty for none.
std::string ChoiceLabelText(ChoiceLabelHandle label);
