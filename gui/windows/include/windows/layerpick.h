// The select-layer prompt: a small modal dialog that asks for one layer of a prepared list.
#pragma once

#include "platform/dlglist.h"
#include "sys/helptopics.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kSelectLayerDialog = 1331;
inline constexpr std::uint16_t kSelectLayerList = 100;
/// Raised by the list when the user picks a row (double-click or Enter): the pick ends the prompt.
inline constexpr std::uint16_t kSelectLayerPicked = 2716;

struct SelectLayerState
{
    std::uint32_t layers = 0; // the list the caller made
};

/// Registers the prompt's schema.
void LpickRegisterDialogs();
/// Asks for one layer of the list (the caller frees it), the first preselected; the chosen layer,
/// or -1 for Cancel. An empty or missing list shows message 23810 and asks nothing. F1 in the
/// prompt shows the topic of the help context, the one of the command that asks.
LayerId LpickRunSelectLayer(const std::string& title, DlgListHandle layers, HelpContext help);
