// The dialogs of selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The select-multiple-features dialog: one row per candidate under the pointer.
inline constexpr std::uint16_t kSelPickDialog = 3999;
inline constexpr std::uint16_t kSelPickItemList = 100;

/// Its state: the candidate list (the first marked row is the choice).
struct SelPickState
{
    std::uint32_t candidates = 0;
};

/// Registers the schemas of the selection dialogs.
void SelRegisterDialogs();

/// Runs the select-multiple-features dialog over the rows, the first one marked: the index of the
/// marked row on OK (0 when none is marked), -1 for Cancel.
int SelRunPickDialog(const std::vector<std::string>& rows);

/// Asks the installed chooser (SelSetChooser), else runs the dialog.
int SelChoose(const std::vector<std::string>& rows);
