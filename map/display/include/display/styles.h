// Feature styles: the style each drawing pass gives a feature, from the layer's own style or from
// its one or two themes and the feature's value, and the check that runs before every redraw.
//
// Every lookup returns 1 when the style came from a theme (it may differ from feature to feature),
// 0 when it is the layer's own constant style, or a negative failure. The layer's database is the
// current one (DbCurrentDatabase).
#pragma once

#include "display/page.h"
#include "graf/attr.h"
#include "sys/ids.h"

#include <cstdint>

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
