// The Layers dialog: the layer table above and, below it, one of five pages for the current layer
// (labels, themes, layer names and link, drawing style, display settings). A page is loaded from
// the layer when it is shown and applied back when the user leaves it: by choosing another page or
// layer, by Apply, or by closing the dialog. Closing redraws the map once when anything was applied.
//
// The dialog is made at its first show and kept (hidden) between shows; every show starts again
// from the layer that was current.
#pragma once

#include "graf/attr.h"
#include "sys/ids.h"
#include "workspace/grafattr.h"

#include <cstdint>

/// The dialog's template.
inline constexpr std::uint16_t kLayersDialog = 1171;

/// The pages.
enum LayersPage : std::int16_t
{
    kLayersPageLabels = 0,
    kLayersPageThemes = 1,
    kLayersPageLayer = 2,
    kLayersPageStyle = 3,
    kLayersPageDisplay = 4,
};
inline constexpr int kLayersPageCount = 5;

inline constexpr std::size_t kLabelExprSize = 256;
inline constexpr std::size_t kLabelPictureSize = 32;

/// The dialog's state record, bound to its controls.
struct LayersDialogState
{
    char layerIdText[32];
    std::int16_t page;
    char labelExpr1[kLabelExprSize];
    char labelPicture1[kLabelPictureSize];
    char labelExpr2[kLabelExprSize];
    char labelPicture2[kLabelPictureSize];
    GraphicAttrRecord labelStyle;
    char fileName[256];
    char layerName[32];
    char typeText[20];
    char description[66];
    std::int32_t recordCount;
    std::int16_t linkedLayer; // -2 none
    LineAttr line;
    FillAttr fill;
    SymbolAttr symbol;
    std::uint8_t visible;
    std::uint8_t displayModeOn; // the layer is listed in the map legend
    std::uint8_t labelsOn;
    std::int16_t labelMode;
    double drawZoomFrom;
    double drawZoomTo;
    double labelZoomFrom;
    double labelZoomTo;
    char scaleText[40];
    // The theme header as edited.
    std::int16_t themesInUse;
    char themeField1[kLabelExprSize];
    char themeField2[kLabelExprSize];
    std::int16_t themeKind1;
    std::int16_t themeKind2;
    std::int16_t patternOwner;
    std::int16_t sizeOwner;
    std::int16_t colourOwner;
    std::uint8_t theme1On;
    std::uint8_t theme2On;
    std::int16_t currentLayer; // -1 none
    std::uint8_t changed;      // something was applied since the last reset
    std::int16_t loadedPage;   // the page whose values the record holds
};

/// Registers the dialog's schema.
void ThmRegisterLayersDialog();

/// Shows the dialog and returns when the user closes it: 1, or 0 after the message that the map
/// holds no layer.
int ThmShowLayersDialog();

/// Destroys the dialog if it was made (at the end of the program).
void ThmFreeLayersDialog();

/// The dialog while it is shown (for tests and scripts); null otherwise.
class Dialog;
