// The focused text field, over the Qt text widgets.
#include "platform/editfocus.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool ClipboardHasText()
{
    // The clipboard may have no data object to give, hence the null test before asking for text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

} // namespace

// Describes the focused widget at this moment. With no focus, or focus on another kind of widget,
// every cast gives null and the state keeps its initial values apart from canPaste, which becomes
// false.
FocusEditState FocusEditQuery()
{
    FocusEditState state;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        state.isText = true;
        state.editable = !line->isReadOnly();
        state.hasSelection = line->hasSelectedText();
        state.canUndo = line->isUndoAvailable();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        state.isText = true;
        state.editable = !text->isReadOnly();
        state.hasSelection = text->textCursor().hasSelection();
        state.canUndo = text->document()->isUndoAvailable();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        state.isText = true;
        state.editable = !plain->isReadOnly();
        state.hasSelection = plain->textCursor().hasSelection();
        state.canUndo = plain->document()->isUndoAvailable();
    }
    // Comes last because it builds on the two flags set above; the clipboard is asked only when
    // the field could take the text.
    state.canPaste = state.isText && state.editable && ClipboardHasText();
    return state;
}

// Returns true when a text widget had the focus, even if the operation changed nothing, such as a
// copy without a selection. False tells the caller that no text field was there to act on.
bool FocusEditDo(FocusEditOp op)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (op) {
        case FocusEditOp::Copy:
            line->copy();
            break;
        case FocusEditOp::Paste:
            line->paste();
            break;
        case FocusEditOp::Clear:
            // Removes the selection or, without one, the character after the cursor: "abc" with
            // the cursor behind "a" becomes "ac".
            line->del();
            break;
        case FocusEditOp::Undo:
            line->undo();
            break;
        }
        return true;
    }
    // Generic because QTextEdit and QPlainTextEdit offer the same calls but share no base class
    // that declares them.
    auto act = [op](auto* edit) {
        switch (op) {
        case FocusEditOp::Copy:
            edit->copy();
            break;
        case FocusEditOp::Paste:
            edit->paste();
            break;
        case FocusEditOp::Clear:
            // textCursor() returns a copy, yet deleting through it changes the document itself, so
            // it needn't be set back.
            edit->textCursor().deleteChar();
            break;
        case FocusEditOp::Undo:
            edit->undo();
            break;
        }
        return true;
    };
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return act(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return act(plain);
    return false;
}
