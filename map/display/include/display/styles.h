// Feature styles: the style each drawing pass gives a feature, from the layer's own style or from
// its one or two themes and the feature's value, and the check that runs before every redraw.
//
// Every lookup returns 1 when the style came from a theme (it may differ from feature to feature),
// 0 when it is the layer's own constant style, or a negative failure. The layer's database is the
// current one (DbCurrentDatabase).
#pragma once

#include "display/page.h"
#include "display/themes.h"
#include "graf/attr.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <string_view>

int MapFeatureFill(FeatureHandle feature, const LayerDrawInfo& info, FillAttr& out);
int MapFeatureLine(FeatureHandle feature, const LayerDrawInfo& info, LineAttr& out);
int MapFeatureSymbol(FeatureHandle feature, const LayerDrawInfo& info, SymbolAttr& out);
/// 0 without themes (outputs untouched); otherwise the dot symbol and the feature's dot count.
int MapFeatureThemeSymbol(FeatureHandle feature, const LayerDrawInfo& info, SymbolAttr& out,
                          std::int32_t& dotCount);
/// Run before every redraw: switches off (with a message) themes whose field no longer works and
/// labels whose expressions do not evaluate, computes missing theme ranges. 1 to go on drawing, 0
/// to stop (ranges could not be computed).
int MapCheckThemes();

// The parts of the themed lookups.

/// The style from the layer's one or two themes for the drawing kind (0 fill, 1 line, 2 symbol):
/// with two themes the first theme's style with the aspects the header gives the second taken
/// from it. 1, or a negative failure.
int MapThemedStyle(FeatureHandle feature, const LayerDrawInfo& info, GraphicAttr& out, int kind);
/// The style one theme slot gives the feature. 1, or -1 (error 21009 pending) when the field no
/// longer gives a value of its recorded type, or the failure of the range computation.
int MapFeatureStyleRanged(int slot, FeatureHandle feature, int kind, const LayerDrawInfo& info,
                          const ThemeHeader& header, GraphicAttr& out);
/// The slot's field for the feature: 1 (a number) or 16 (a text), or -1 with error 21009.
int MapThemeFieldValue(int slot, FeatureHandle feature, const ThemeHeader& header, double& number,
                       std::string& text);
/// The range of a value: 0-31, kThmOthersRow when none holds it, kThmNoDataRow without a value;
/// negative when the ranges cannot be computed. The first matching range wins.
int MapRangeOfNumber(double value, int slot, bool noValue, LayerId layer);
/// The same for a text, trimmed at both ends and matched against the ranges' value lists.
int MapRangeOfText(std::string_view text, int slot, bool noValue, LayerId layer);
/// The proportional size of a value, 0 to the kind's largest size (100 fill density, 12000 line
/// width and symbol size). For symbols the area, not the diameter, follows the value.
std::int32_t MapProportionalSize(int slot, double value, const ProportionalRecord& record, int kind);
/// The theme count of LayerDrawInfo: 0 without themes, 1 with one, 3 with two.
std::int16_t MapLayerThemeCount(LayerId layer);
