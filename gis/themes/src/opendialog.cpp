// Opening a theme's settings or legend dialog, and what every theme dialog shares.
#include "dialogs_internal.h"
#include "display/image.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "graf/transform.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "themes/themedialogs.h"
#include "workspace/modified.h"

#include <cstring>
#include <messages/themes.h>
#include <vector>

namespace thmdlg {
namespace {

/// The theme and style dialogs running now, the innermost last.
std::vector<Dialog*>& Active()
{
    static std::vector<Dialog*> dialogs;
    return dialogs;
}

/// The theme's kind when its field is valid; none (message 33829 shown) otherwise, or without a
/// record.
std::optional<ThemeKind> CheckedKind(LayerId layer, int slot)
{
    if (ThmGetRecord(layer, slot, ThemeFilter::Any, false) == nullptr)
        return std::nullopt;
    ThemeHeader header;
    ThmGetHeader(layer, header);
    if (header.valueType[static_cast<std::size_t>(slot)] == ExprType::Error) {
        MsgBox(DialogOwner(), MsgText(kMsgThemeFieldInvalid), MsgText(kMsgThemeDialogTitle),
               MsgBoxStyle::Ok | MsgBoxStyle::IconExclamation);
        return std::nullopt;
    }
    return header.kind[static_cast<std::size_t>(slot)];
}

} // namespace

Dialog* ActiveDialog()
{
    return Active().empty() ? nullptr : Active().back();
}

void SetActiveDialog(Dialog* dialog)
{
    if (dialog != nullptr)
        Active().push_back(dialog);
    else if (!Active().empty())
        Active().pop_back();
}

WindowHandle DialogOwner()
{
    return WindowFrame();
}

void StatText(char (&out)[kStatTextSize], double value)
{
    // A statistic without a value (all of them for a text field) stands blank: written out, the
    // number that marks it read "1e+36" as if it were the field's maximum.
    const std::string text = ThmIsNoValue(value) ? std::string() : MsgFormat("%.8g", value);
    std::memset(out, 0, sizeof out);
    text.copy(out, sizeof out - 1);
}

void StoredChanges(LayerId layer, int slot)
{
    WksSetModified();
    MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    ThmInvalidateLegendFrame(layer, slot);
}

} // namespace thmdlg

int ThmOpenSettingsDialog(LayerId layer, int slot)
{
    const auto kind = thmdlg::CheckedKind(layer, slot);
    if (!kind)
        return -1;
    if (ThmKindIsRanged(*kind))
        ThmRunRangesDialog(layer, slot);
    else
        ThmRunProportionalDialog(layer, slot);
    return 0;
}

int ThmOpenLegendDialog(LayerId layer, int slot)
{
    const auto kind = thmdlg::CheckedKind(layer, slot);
    if (!kind)
        return -1;
    if (ThmKindIsRanged(*kind))
        ThmRunRangedLegendDialog(layer, slot);
    else
        ThmRunPropLegendDialog(layer, slot);
    return 0;
}
