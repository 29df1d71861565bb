// Drop lists of fill patterns, line styles and symbols: each row a sample that the application's
// sampler draws, with the style's title, and the style's code as the row's data.
#pragma once

#include "platform/dlgschema.h"
#include "platform/stylepicker.h"

#include <QComboBox>
#include <cstdint>
#include <optional>

/// The style kind that a control of this type chooses; none for other controls.
std::optional<DlgStyleKind> StyleChoiceKind(DlgControlType type);

/// Shows `code` in a drop list of styles of a kind. The rows are made once, with every style of
/// the kind; a code that is not among them gets a row of its own, so that the list shows what the
/// record holds. Signals of the list are not blocked: the caller decides whether they count.
void StyleChoiceShow(QComboBox& combo, DlgStyleKind kind, std::int32_t code);

/// The code of the row chosen; none when no row is.
std::optional<std::int32_t> StyleChoiceCode(const QComboBox& combo);
