// The printer choice (template 7004): the default printer or one printer of the system's list,
// and the printer's own settings. Its schema is also the "PrSetup" block's key list.
#include "print/printersetup.h"

#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/print.h"
#include "platform/window.h"
#include "print/session.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/strbuf.h"
#include "workspace/modified.h"

#include <cstdio>
#include <cstring>
#include <messages/print.h>

namespace {

// Lets the user choose the default printer or one from the system's list, and opens that printer's
// own settings. PrtCmdPrinterSetup fills two parallel lists in the shared setup record, runs the
// dialog on it and frees the lists again. Meanwhile PRINTERSETUPFILTER serves list picks and the
// Options button, and PrtTakeListChoice turns the marked row back into names, for Options as well
// as after OK. PrtChangePrinterFrom wraps the command for a dialog that already has a session,
// closing that first and opening one on the new choice.
constexpr std::uint16_t kPrinterSetupDialogId = 7004;

enum SetupItem : std::uint16_t
{
    kItemChoice = 101, // default or specific
    kItemCurrent = 103,
    kItemList = 104,
    kItemOptions = 105,
};

enum SetupEvent : std::uint16_t
{
    kEventOptions = 2716,
    kEventListPicked = 2717,
};

DlgSchema PrinterSetupSchema()
{
    using T = DlgControlType;
    using R = PrintSetupRecord;
    DlgSchema schema;
    schema.templateId = kPrinterSetupDialogId;
    schema.file = "printersetup.ui";
    schema.stateSize = sizeof(R);
    auto& c = schema.controls;
    c.push_back(DlgMakeControl(kItemChoice, "SpecificPrinter", T::Radio, DlgBind(&R::specific)));
    c.push_back(DlgMakeControl(kItemCurrent, "CurrentPrinter", T::Label, DlgBind(&R::currentLine)));
    c.push_back(
        DlgMakeControl(kItemList, "Printers", T::List, DlgBind(&R::descriptionList), kEventListPicked));
    c.push_back(DlgMakeControl(kItemOptions, "Options", T::Button, {}, kEventOptions));
    c.push_back(DlgMakeControl(kDlgItemOk, "OK", T::Button, {}));
    c.push_back(DlgMakeControl(kDlgItemCancel, "Cancel", T::Button, {}));
    for (DlgControl& control : c)
        if (control.type != T::Radio)
            control.flags = DlgControlFlags::NotSaved;
    // The names are kept by the block as well: they are what the choice means.
    DlgControl native = DlgMakeControl(110, "NativeName", T::Label, DlgBind(&R::nativeName));
    DlgControl user = DlgMakeControl(111, "UserName", T::Label, DlgBind(&R::userName));
    // Added after the loop above, so that these two labels escape its NotSaved flag.
    c.push_back(native);
    c.push_back(user);
    return schema;
}

/// A printer picked in the list is a specific printer.
std::intptr_t PRLISTFILTER(Dialog& dialog)
{
    {
        DlgStateLock lock(dialog);
        if (auto* r = lock.As<PrintSetupRecord>())
            r->specific = 1;
    }
    // The radio button does not follow the record by itself; this shows the value just stored.
    DlgRefill(dialog, kItemChoice);
    return 1;
}

std::intptr_t PRINTERSETUPFILTER(Dialog& dialog, const DlgEvent& event)
{
    PrintSession& s = PrtSession();
    if (event.Is(static_cast<EventCode>(kEventListPicked)))
        return PRLISTFILTER(dialog);
    // While the printer's settings are open, setupBusy keeps a second Options event from opening
    // another session over the first; such an event falls through to the 0 below.
    if (event.Is(static_cast<EventCode>(kEventOptions)) && !s.setupBusy) {
        std::optional<std::string> device;
        PrintSetupRecord* r = nullptr;
        // Held until the branch returns, because r points into the dialog's state and is still
        // used when the session is opened.
        DlgStateLock lock(dialog);
        r = lock.As<PrintSetupRecord>();
        if (r == nullptr)
            return 1;
        device = PrtTakeListChoice(*r);
        // The options belong to the printer picked now, whatever the dialog ends with: its names
        // are the command's at once, so that a Cancel keeps them too.
        StrCopyN(PrtSetup().nativeName, r->nativeName);
        StrCopyN(PrtSetup().userName, r->userName);
        if (PrtOpenSession(device, *r, false)) {
            s.setupBusy = true;
            PrintJobSetupDialog(s.job, DlgWindow(dialog), MsgText(kMsgPrinterOptionsTitle));
            s.setupBusy = false;
            PrtCloseSession();
        }
        return 1;
    }
    return 0;
}

/// Lists one installed printer: its native name and its description as the next row of the two
/// lists; the row of the stored specific printer (its user name, exactly) goes to `stored`.
void ENUMFUNC(PrintSetupRecord& setup, const std::string& native, int& stored)
{
    // Both lists gain a row together, so one row number serves for both. PrtTakeListChoice depends
    // on this to find the native name behind a description.
    const int row = DlgListAppendRow(setup.nativeList);
    DlgListAppendRow(setup.descriptionList);
    const std::string description = PrtFormatDevice(native);
    DlgListSetCell(setup.nativeList, row, 0, native, static_cast<std::uint32_t>(row));
    DlgListSetCell(setup.descriptionList, row, 0, description, static_cast<std::uint32_t>(row));
    // The first matching description wins. With the default printer chosen nothing matches, and
    // `stored` stays at -1.
    if (setup.specific != 0 && stored < 0 && description == setup.userName)
        stored = row;
}

} // namespace

// Copies the names of the selected row into the record and returns the device to open, or nothing
// for the default printer. The names change even then: with row 2 selected and `specific` 0, the
// record holds row 2's names while the result is empty. Without a selection the old names stay.
std::optional<std::string> PrtTakeListChoice(PrintSetupRecord& setup)
{
    const int row = DlgListFind(setup.descriptionList, DlgFind::Selected, {});
    if (row >= 0) {
        StrCopyN(setup.nativeName, DlgListGetText(setup.nativeList, row, 0).value_or(""));
        StrCopyN(setup.userName, DlgListGetText(setup.descriptionList, row, 0).value_or(""));
    }
    if (setup.specific == 0)
        return std::nullopt;
    return std::string(setup.nativeName);
}

void PrtRegisterPrinterSetupDialog()
{
    DlgRegister(PrinterSetupSchema());
}

int PrtCmdPrinterSetup()
{
    PrintSetupRecord& setup = PrtSetup();
    const std::string fallback = PrintDefaultPrinter();
    const std::string current = fallback.empty() ? "NONE" : PrtFormatDevice(fallback);
    StrCopyN(setup.currentLine, "(currently " + current + ")");
    const std::vector<std::string> printers = PrintListPrinters();
    if (printers.empty()) {
        ErrShowText(MsgText(kMsgNoPrinters));
        return -1;
    }
    setup.nativeList = DlgListCreate(0, 1, 0);
    setup.descriptionList = DlgListCreate(0, 1, 0);
    // One list may exist although the other failed, so both are released and the handles cleared
    // before leaving.
    if (!setup.nativeList || !setup.descriptionList) {
        DlgListFree(setup.nativeList);
        DlgListFree(setup.descriptionList);
        setup.nativeList = setup.descriptionList = {};
        ErrShowText(MsgText(kMsgNoMemory));
        return -1;
    }
    int stored = -1;
    for (const std::string& native : printers)
        ENUMFUNC(setup, native, stored);
    // Row 0 is marked when the default printer is chosen or the stored one is absent, so there is
    // a selection for PrtTakeListChoice to read.
    const int selected = stored >= 0 ? stored : 0;
    DlgListRowState(setup.nativeList, selected, DlgRowOp::Mark);
    DlgListRowState(setup.descriptionList, selected, DlgRowOp::Mark);
    if (setup.specific != 0 && stored < 0) {
        std::string text = std::string(setup.userName) + " " + MsgText(kMsgNotInstalled);
        // Without a default printer there is nothing to switch to: `specific` stays set and row 0
        // is offered.
        if (!fallback.empty()) {
            text += "\n" + MsgText(kMsgSwitchingToDefault);
            setup.specific = 0;
        }
        MsgBox(WindowFrame(), text, MsgText(kMsgPrinterCaption), MsgBoxStyle::IconExclamation);
    }
    // With dialogs turned off the record counts as accepted, and the row marked above becomes the
    // choice.
    const bool ok =
        PrtNoDialogs() || DlgModal(WindowFrame(), kPrinterSetupDialogId, setup, PRINTERSETUPFILTER) == kDlgOk;
    if (ok) {
        PrtTakeListChoice(setup);
        WksSetModified();
    }
    DlgListFree(setup.nativeList);
    DlgListFree(setup.descriptionList);
    setup.nativeList = setup.descriptionList = {};
    // Cancel also returns 0; -1 means that the lists could not be made.
    return 0;
}

bool PrtChangePrinterFrom(Dialog& dialog, bool forPrinting)
{
    // Closing first also puts back names saved for printing to a file, so the command starts from
    // the real printer and not from the file port.
    PrtCloseSession();
    // The result is not needed: after a Cancel or an error a session still has to be reopened for
    // the calling dialog.
    PrtCmdPrinterSetup();
    PrintSetupRecord& setup = PrtSetup();
    if (PrtOpenSession(std::nullopt, setup, forPrinting))
        return true;
    // The default printer could not be opened, so the printer named in the record gets one try
    // before giving up.
    if (setup.specific == 0) {
        setup.specific = 1;
        if (PrtOpenSession(std::nullopt, setup, forPrinting))
            return true;
    }
    MsgBox(DlgWindow(dialog), MsgText(kMsgCannotResume), MsgText(kMsgPrinterCaption), MsgBoxStyle::IconStop);
    // Without a session the calling dialog cannot go on. It is ended here, and a caller that gets
    // false must only return.
    DlgEnd(dialog, kDlgCancel);
    return false;
}
