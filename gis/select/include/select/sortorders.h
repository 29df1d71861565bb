// The sort orders dialog: the index orders of a layer's attribute table (up to seven user orders
// per table file, each on a key expression). It lists the orders of the layer's file and of its
// linked file, lets the user add orders by expression and remove them, and on OK creates and
// removes them and makes the chosen order the layer's current one, which its table window shows.
#pragma once

#include "platform/dlglist.h"
#include "sys/helptopics.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <string>

struct MapDatabase;

inline constexpr std::uint16_t kSortDialog = 1381;
inline constexpr std::uint16_t kSortItemOrders = 100;
inline constexpr std::uint16_t kSortItemAdd = 101;
inline constexpr std::uint16_t kSortItemRemove = 102;
inline constexpr std::uint16_t kSortItemExpression = 103;

/// The user orders a table file can hold.
inline constexpr int kSortMaxUserOrders = 7;
/// The tag of an order added in this run of the dialog (not yet created).
inline constexpr std::uint32_t kSortNewOrderTag = 0x0000FFFE;

/// The dialog's record: the orders shown (column 0 the key expression, column 1 its description,
/// tagged with the index id) and the expression typed.
struct SortOrdersState
{
    std::uint32_t orders = 0;
    char expression[256] = {};
};

/// Registers the dialog's schema.
void SortRegisterDialogs();

/// Asks the user for a layer of the list when no table window is in front; the layer or none.
/// The shell installs the select-layer prompt, which shows the help context on F1; without one no
/// layer is asked for.
using SortLayerPrompt =
    std::function<LayerId(const std::string& title, DlgListHandle layers, HelpContext help)>;
void SortSetLayerPrompt(SortLayerPrompt prompt);

/// Menu command Table > Sort Orders: runs the dialog on the layer of the frontmost table window
/// (or one the user picks). 1 when OK was chosen and everything applied, else 0.
int SortOrdersDialog(MapDatabase& db);
/// The same on a given layer.
int SortOrdersDialogOn(MapDatabase& db, LayerId layer);
