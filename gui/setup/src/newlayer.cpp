// The New layer dialog.
#include "setup/newlayer.h"

#include "db/fileslot.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/setup.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/dlgservice.h"
#include "shell/lifecycle.h"
#include "sys/strbuf.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <cstring>
#include <string>

namespace {

using S = NewLayerState;

// The schema ties these numbers to controls, and the fill code uses kItemKind and kItemFile again
// to attach lists, so a number changed here moves both together.
enum NewLayerItem : std::uint16_t
{
    kItemOk = 1,
    kItemCancel = 2,
    kItemKind = 102,
    kItemName = 103,
    kItemDescription = 104,
    kItemFile = 110,
};

// The schema gives this event to the OK button and NEWLAYERFILTER compares incoming codes with it.
// Cancel has no event of its own in the schema.
constexpr std::uint16_t kEvtOk = 2716;

/// The kinds in bit order with their names.
constexpr struct
{
    // The order matters twice: the Kind box lists its rows in it, and LyrNewLayerDialog preselects
    // the first allowed entry. With lines and points allowed, the box starts on lines.
    std::uint16_t bit;
    MessageNumber name;
} kKinds[] = {{kNewLayerRegions, kMsgNewLayerRegions},
              {kNewLayerLines, kMsgNewLayerLines},
              {kNewLayerPoints, kMsgNewLayerPoints},
              {kNewLayerFourth, kMsgNewLayerFourth}};

void Refuse(MessageNumber text)
{
    MsgBox(WindowFrame(), MsgText(text), MsgText(kMsgNewLayerTitle), MsgBoxStyle::IconExclamation);
}

void LyrNewLayerFillKinds(Dialog& dialog, const S& state)
{
    const DlgListHandle list = DlgListCreate(0, 1, 0x01FFFE00);
    for (const auto& kind : kKinds)
        if ((state.allowedKinds & kind.bit) != 0)
            DlgListSetCell(list, DlgListAppendRow(list), 0, MsgText(kind.name), kind.bit);
    // The list is attached before the refill, and the handle must not be used once it is freed.
    DlgAttachList(dialog, kItemKind, list);
    DlgListFree(list);
    DlgRefill(dialog, kItemKind);
}

// Each input control is bound to a member of NewLayerState, so what the user enters is what
// LyrNewLayerApply reads from the state.
DlgSchema NewLayerSchema()
{
    using T = DlgControlType;
    DlgSchema schema{kNewLayerDialog, "newlayer.ui", sizeof(S), {}};
    const auto control = [](std::uint16_t item, const char* name, T type, DlgField field,
                            std::uint16_t event = 0) {
        return DlgControl{item, name, type, field, DlgControlFlags::NotSaved, event, 0};
    };
    schema.controls = {
        control(kItemFile, "File", T::Combo, DlgBind(&S::file)),
        control(kItemKind, "Kind", T::Combo, DlgBind(&S::chosenKind)),
        control(kItemName, "LayerName", T::Edit, DlgBind(&S::name)),
        control(kItemDescription, "Description", T::Edit, DlgBind(&S::description)),
        control(kItemOk, "OK", T::Button, {}, kEvtOk),
        control(kItemCancel, "Cancel", T::Button, {}),
    };
    return schema;
}

} // namespace

void LyrRegisterNewLayerDialog()
{
    DlgRegister(NewLayerSchema());
}

// The kind must equal exactly one of the three handled constants, since the switch compares whole
// values and does not test bits. An unhandled kind returns -1 before the database is looked up and
// sets no error here; a missing database returns -1 with an error pending.
LayerId LyrNewSubLayer(int file, std::string_view name, std::uint16_t kind, std::string_view description)
{
    LayerType type;
    switch (kind) {
    case kNewLayerRegions:
        type = LayerType::Region;
        break;
    case kNewLayerLines:
        type = LayerType::Line;
        break;
    case kNewLayerPoints:
        type = LayerType::Point;
        break;
    default:
        return LayerId{-1};
    }
    MapDatabase* current = AppDatabase();
    if (current == nullptr) {
        ErrSet(kErrReadyText, MsgText(kMsgNewLayerNoDatabase), ErrArgKind::Text);
        return LayerId{-1};
    }
    MapDatabase& db = *current;
    const LayerId layer = LyrAddSubLayer(db, file, name, std::nullopt, type);
    // The description is written only to a layer that exists; after a failed add the invalid id
    // goes straight back to the caller.
    if (layer.Valid())
        LyrSetName(db, layer, kNameDescription, description);
    return layer;
}

// The checks run in a fixed order and stop at the first failure, so the user sees one box at a
// time. Returning false keeps the dialog open with its entries; true means that the layer was
// made.
bool LyrNewLayerApply(S& state)
{
    // Bounding the length by the array keeps the read inside it even when the text fills it
    // without a terminating zero.
    const std::string name(state.name, strnlen(state.name, sizeof state.name));
    if (StrIsBlank(name)) {
        Refuse(kMsgNewLayerNoName);
        return false;
    }
    // Only the changed flag is used: a name that would need altering, such as "two words", is
    // refused and not silently replaced.
    if (NameSanitize(name).changed) {
        Refuse(kMsgNewLayerBadName);
        return false;
    }
    if (state.file < 0) {
        Refuse(kMsgNewLayerNoFile);
        return false;
    }
    const LayerId layer =
        LyrNewSubLayer(state.file, name, state.chosenKind,
                       std::string(state.description, strnlen(state.description, sizeof state.description)));
    // Stored before the validity check, so a failed attempt also overwrites the result, with -1
    // for an unhandled kind.
    state.result = layer.value;
    if (!layer.Valid()) {
        // The refusals above show their own box; a failure at this point may have left a pending
        // error instead, which is flushed before returning.
        ErrFlush();
        return false;
    }
    return true;
}

std::intptr_t NEWLAYERFILTER(Dialog& dialog, const DlgEvent& event)
{
    DlgStateLock lock(dialog);
    S* state = lock.As<S>();
    if (state == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit)) {
        LyrNewLayerFillKinds(dialog, *state);
        const DlgListHandle files = DlgFillFileList(kMaskGeoFiles.bits);
        // The first open file is offered, so that the File box never shows blank beside a list of
        // files; without any the box stays empty and OK says that a file is needed.
        if (state->file < 0)
            if (const auto first = DlgListGetTag(files, 0, 0))
                state->file = static_cast<std::int32_t>(*first);
        DlgAttachList(dialog, kItemFile, files);
        DlgListFree(files);
        DlgRefill(dialog, kItemFile);
    } else if (event.code.value == kEvtOk && LyrNewLayerApply(*state)) {
        // Reached only after a successful apply, because && skips LyrNewLayerApply for other
        // events and a refused OK falls through to the plain return.
        UndoDiscard();
        WksSetModified();
        DlgEnd(dialog, kDlgOk);
    }
    return 1;
}

LayerId LyrNewLayerDialog(WindowHandle owner, std::uint16_t allowedKinds)
{
    S state{};
    // Zero would pass the file < 0 test as a chosen file, so -1 has to mark "none chosen"; the
    // filter relies on it to offer the first open file.
    state.file = -1;
    state.result = -1;
    state.allowedKinds = allowedKinds;
    // When no allowed bit matches, chosenKind stays 0, which LyrNewSubLayer turns down.
    for (const auto& kind : kKinds)
        if ((allowedKinds & kind.bit) != 0) {
            state.chosenKind = kind.bit;
            break;
        }
    if (DlgModal(owner, kNewLayerDialog, state, NEWLAYERFILTER) != kDlgOk)
        return LayerId{-1};
    return LayerId{static_cast<std::int16_t>(state.result)};
}
