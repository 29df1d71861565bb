// What the analysis dialogs share: layer choices bound to LayerId members, the lists they show,
// the choice of a fitting layer when the remembered one is gone (a script's stays), and the
// questions and refusals.
#pragma once

#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/ids.h"
#include "sys/strbuf.h"
#include "sys/units.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace ana {

/// Layer masks of the choices.
inline constexpr std::uint16_t kShownFeatureLayers = 1007; // shown layers of every type but Notype
inline constexpr std::uint16_t kWritableRegionLayers = 1889;

/// The events of the analysis dialogs' controls.
inline constexpr std::uint16_t kEventFirst = 2716;
inline constexpr std::uint16_t kEventSecond = 2717;
inline constexpr std::uint16_t kEventThird = 2718;
inline constexpr std::uint16_t kEventFourth = 2721;

/// A LayerId member as a layer choice stores it: its 16-bit id.
template <typename S> DlgField LayerField(LayerId S::*member)
{
    DlgField field = DlgBind(member);
    field.storage = DlgStorage::I16;
    return field;
}

/// Whether the layer is present and matches the mask.
inline bool LayerFits(MapDatabase& db, LayerId layer, std::uint16_t mask)
{
    if (!layer.Valid() || LyrIsValid(db, layer) != 1)
        return false;
    const DlgListHandle list = LyrListCreate(db, LayerId{}, mask);
    const bool found = list && LyrListFindLayer(db, list, layer, 0) >= 0;
    if (list)
        DlgListFree(list);
    return found;
}

/// The remembered layer when it still fits, else the first that does (none when none does).
inline LayerId FittingLayer(MapDatabase& db, LayerId remembered, std::uint16_t mask)
{
    if (LayerFits(db, remembered, mask))
        return remembered;
    const DlgListHandle list = LyrListCreate(db, LayerId{}, mask);
    LayerId first;
    if (list && DlgListCounts(list).value_or(DlgListSize{}).rows > 0)
        first = LyrListItemLayer(db, list, 0);
    if (list)
        DlgListFree(list);
    return first;
}

/// The first layer of the mask other than `other`; `other` itself when it is the only one, none
/// when none fits.
inline LayerId FittingLayerOtherThan(MapDatabase& db, std::uint16_t mask, LayerId other)
{
    const DlgListHandle list = LyrListCreate(db, LayerId{}, mask);
    LayerId chosen;
    for (int row = 0; list && row < DlgListCounts(list).value_or(DlgListSize{}).rows; ++row) {
        const LayerId layer = LyrListItemLayer(db, list, row);
        if (!chosen.Valid() || (chosen == other && layer != other))
            chosen = layer;
    }
    if (list)
        DlgListFree(list);
    return chosen;
}

/// The layer a run takes. The dialog offers the layers that fit, so a remembered layer that no
/// longer fits gives way to the first that does. A script's layer stands as the script named it
/// when it fits the mask shown or hidden; otherwise the run has none and its checks refuse it,
/// since another layer in its place would take the run's results.
inline LayerId RunLayer(MapDatabase& db, LayerId remembered, std::uint16_t mask, bool script)
{
    if (!script)
        return FittingLayer(db, remembered, mask);
    const auto anyVisibility = static_cast<std::uint16_t>(mask | LayerMask::kVisible | LayerMask::kHidden);
    return LayerFits(db, remembered, anyVisibility) ? remembered : LayerId{};
}

/// Shows the layers of the mask in a choice.
inline void AttachLayers(MapDatabase& db, Dialog& dialog, std::uint16_t item, std::uint16_t mask)
{
    const DlgListHandle list = LyrListCreate(db, LayerId{}, mask);
    if (!list)
        return;
    DlgAttachList(dialog, item, list);
    DlgListFree(list);
}

/// The name of the user's distance unit, into a dialog's text member.
template <std::size_t N> void SetUnitName(char (&into)[N])
{
    StrCopyN(into, UnitName(UnitForMode(kUnitDistance)));
}

/// A refusal of OK: the message in a box of the frame with the caption; the dialog stays.
inline void Refuse(std::uint16_t message, std::uint16_t caption)
{
    MsgBox(WindowFrame(), MsgLookup(message), caption != 0 ? MsgLookup(caption) : std::string(),
           MsgBoxStyle::IconExclamation);
}

/// Asks OK or Cancel; true for OK.
inline bool Ask(std::uint16_t message, std::uint16_t caption)
{
    return MsgBox(WindowFrame(), MsgLookup(message), MsgLookup(caption),
                  MsgBoxStyle::OkCancel | MsgBoxStyle::IconQuestion) == MsgBoxAnswer::Ok;
}

} // namespace ana
