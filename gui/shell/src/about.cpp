// The About dialog and its credits.
//
// The panel shows the About picture. Pressing Credits disables the dialog's buttons and plays
// three phases in the panel: the picture opens from the middle outward in steps of four pixels
// over the credits, the credits scroll up until their end has passed, and the picture closes
// again; then the buttons work again. A dialog closed meanwhile ends the play at once.
#include "shell/about.h"

#include "platform/dialog.h"
#include "platform/resource.h"
#include "platform/sysdir.h"
#include "qel/message.h"
#include "shell/frame.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <messages/shell.h>
#include <resources/pictures.h>
#include <thread>
#include <utility>

namespace {

constexpr const char* kAboutTemplateFile = "about.ui";
constexpr const char* kCreditsFile = "CREDITS.TXT";
constexpr std::uint16_t kItemCredits = 101;
constexpr std::uint16_t kItemPanel = 102;
constexpr std::uint16_t kItemNotice = 104;
constexpr std::uint16_t kItemVersion = 105;
constexpr int kCurtainStep = 4;
constexpr int kScrollStep = 1;
constexpr int kCreditsPoints = 12;
constexpr ColourValue kCreditsText = ClrExplicit(255, 255, 255);
constexpr ColourValue kCreditsBackground = ClrExplicit(64, 64, 64);

#ifndef TAVOR_VERSION
#define TAVOR_VERSION "0"
#endif

struct AboutState
{
    char version[64] = {};
    char notice[160] = {};
};

/// What the panel shows: the picture opened by `gap` pixels over the credits scrolled by
/// `scrolled` pixels; no gap shows the picture alone.
struct Curtain
{
    int gap = 0;
    int scrolled = 0;
    std::vector<std::string> lines;
};

/// One run of the dialog: what the panel shows and the sizes the credits play in.
struct AboutRun
{
    Curtain curtain;
    PictureSize picture;
    int lineHeight = 0;
};

struct AboutGlobals
{
    int stepDelay = 8;
    AboutRun* run = nullptr; // the dialog's run while it is open
};

AboutGlobals& Globals()
{
    static AboutGlobals globals;
    return globals;
}

DlgControl Control(std::uint16_t item, const char* name, DlgControlType type, DlgField field = {})
{
    return DlgMakeControl(item, name, type, field, 0, DlgControlFlags::NotSaved);
}

DlgSchema AboutSchema()
{
    using T = DlgControlType;
    DlgSchema schema;
    schema.templateId = kAboutDialogId;
    schema.file = kAboutTemplateFile;
    schema.stateSize = sizeof(AboutState);
    schema.controls.push_back(Control(kItemPanel, "Panel", T::Area));
    schema.controls.push_back(Control(kItemVersion, "Version", T::Label, DlgBind(&AboutState::version)));
    schema.controls.push_back(Control(kItemNotice, "Notice", T::Label, DlgBind(&AboutState::notice)));
    DlgControl credits = Control(kItemCredits, "Credits", T::Button);
    credits.event = static_cast<std::uint16_t>(FrameworkEvent::ControlFirst);
    schema.controls.push_back(credits);
    schema.controls.push_back(Control(kDlgItemOk, "OK", T::Button));
    return schema;
}

void PaintPanel(DlgCanvas& canvas, const Curtain& curtain)
{
    const int w = canvas.Width(), h = canvas.Height();
    if (curtain.gap <= 0) {
        canvas.Picture(kPicAbout, 0, 0, w, h);
        return;
    }
    canvas.FillRect(0, 0, w, h, kCreditsBackground);
    const int line = canvas.LineHeight(kCreditsPoints);
    int y = h - curtain.scrolled;
    for (const std::string& text : curtain.lines) {
        if (y + line > 0 && y < h)
            canvas.TextIn(0, y, w, line, text, kCreditsText, kCreditsPoints);
        y += line;
    }
    const int half = w / 2, shift = curtain.gap / 2;
    if (half - shift > 0) {
        canvas.Clip(0, 0, half - shift, h);
        canvas.Picture(kPicAbout, -shift, 0, w, h);
    }
    if (w - half - shift > 0) {
        canvas.Clip(half + shift, 0, w - half - shift, h);
        canvas.Picture(kPicAbout, shift, 0, w, h);
    }
    canvas.Clip(0, 0, 0, 0);
}

/// Shows one step; false when the dialog went meanwhile.
bool Step(WindowHandle window)
{
    Dialog* dialog = DlgFind(window);
    if (dialog == nullptr)
        return false;
    DlgRepaintItem(*dialog, kItemPanel);
    DlgPumpEvents();
    if (Globals().stepDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Globals().stepDelay));
    return DlgFind(window) != nullptr;
}

void EnableControls(Dialog& dialog, bool enable)
{
    for (const std::uint16_t item : {kDlgItemOk, kItemCredits, kItemNotice, kItemVersion})
        DlgEnableItem(dialog, item, enable);
}

/// Plays the credits in the panel. `lineHeight` is the credits' line height in the panel.
void PlayCredits(Dialog& dialog, Curtain& curtain, int width, int height, int lineHeight)
{
    const WindowHandle window = DlgWindow(dialog);
    curtain.lines = AppCreditsLines();
    if (curtain.lines.empty())
        return;
    EnableControls(dialog, false);
    const int creditsHeight = static_cast<int>(curtain.lines.size()) * lineHeight;
    bool alive = true;
    for (int k = kCurtainStep; alive && k <= width; k += kCurtainStep) {
        curtain.gap = k;
        alive = Step(window);
    }
    for (int s = 0; alive && s <= height + creditsHeight; s += kScrollStep) {
        curtain.scrolled = s;
        alive = Step(window);
    }
    for (int k = width; alive && k > 0; k -= kCurtainStep) {
        curtain.gap = k;
        alive = Step(window);
    }
    curtain = Curtain{};
    if (Dialog* still = DlgFind(window)) {
        DlgRepaintItem(*still, kItemPanel);
        EnableControls(*still, true);
    }
}

} // namespace

void AppRegisterAboutDialog()
{
    DlgRegister(AboutSchema());
}

std::vector<std::string> AppCreditsLines()
{
    std::vector<std::string> lines;
    std::ifstream in(std::filesystem::path(PlatformSystemDir()) / kCreditsFile);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void AppSetCreditsStepDelay(int milliseconds)
{
    Globals().stepDelay = milliseconds;
}

/// The panel's painter: the About picture, or the credits behind its opened halves.
void SABOUTVOIDFILTER(DlgCanvas& canvas)
{
    AboutRun* run = Globals().run;
    if (run == nullptr)
        return;
    run->lineHeight = canvas.LineHeight(kCreditsPoints);
    PaintPanel(canvas, run->curtain);
}

std::intptr_t SABOUTFILTER(Dialog& dialog, const DlgEvent& event)
{
    AboutRun* run = Globals().run;
    if (run == nullptr)
        return 1;
    if (event.Is(FrameworkEvent::DialogInit))
        DlgSetItemPainter(dialog, kItemPanel, SABOUTVOIDFILTER);
    else if (event.Is(FrameworkEvent::ControlFirst) && event.item == kItemCredits && run->curtain.gap == 0)
        PlayCredits(dialog, run->curtain, run->picture.width, run->picture.height,
                    std::max(run->lineHeight, 1));
    return 1;
}

int AppRunAbout()
{
    AboutState state;
    const std::string version = MsgFormat(MsgText(kMsgAboutVersion), TAVOR_VERSION);
    DlgFieldSetText(reinterpret_cast<std::byte*>(&state), DlgBind(&AboutState::version), version);
    DlgFieldSetText(reinterpret_cast<std::byte*>(&state), DlgBind(&AboutState::notice),
                    MsgText(kMsgAboutNotice));
    AboutRun run;
    run.picture = PictureNaturalSize(kPicAbout);
    AboutRun* outer = std::exchange(Globals().run, &run);
    DlgModal(AppFrame(), kAboutDialogId, state, SABOUTFILTER);
    Globals().run = outer;
    return 1;
}
