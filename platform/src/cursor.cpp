// Cursors over the application's override cursor.
#include "platform/cursor.h"

#include "cursor_internal.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Keeps one current cursor for the whole application and shows it as Qt's override cursor. Wait
// calls nest over it: the first begin saves the current cursor and the last end puts it back, so
// every begin needs its end.
CursorId& Current()
{
    static CursorId current = CursorId::Arrow;
    return current;
}

struct WaitState
{
    int depth = 0;
    CursorId saved = CursorId::Arrow;
};

WaitState& Wait()
{
    static WaitState wait;
    return wait;
}

} // namespace

CursorId CursorCurrent()
{
    return Current();
}

CursorId CursorSet(CursorId cursor)
{
    const CursorId previous = Current();
    Current() = cursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return previous;
    // Overrides form a stack in Qt; emptying it first leaves at most the one set below.
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
    // The arrow is shown by having no override, which lets widgets show cursors of their own.
    if (cursor != CursorId::Arrow)
        QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(cursor)));
    return previous;
}

void CursorWaitBegin()
{
    // Only the outermost begin saves; a nested one would save the wait cursor itself.
    if (Wait().depth++ == 0)
        Wait().saved = CursorSet(CursorId::Wait);
}

void CursorWaitEnd()
{
    // An end without a begin is ignored, so the depth cannot go below zero.
    if (Wait().depth <= 0)
        return;
    if (--Wait().depth == 0)
        CursorSet(Wait().saved);
}

int CursorWaitDepth()
{
    return Wait().depth;
}

Qt::CursorShape CursorShapeOf(CursorId cursor)
{
    switch (cursor) {
    case CursorId::Wait:
        return Qt::WaitCursor;
    case CursorId::Cross:
        return Qt::CrossCursor;
    case CursorId::Hand:
        return Qt::PointingHandCursor;
    case CursorId::IBeam:
        return Qt::IBeamCursor;
    case CursorId::SizeAll:
        return Qt::SizeAllCursor;
    case CursorId::SizeVertical:
        return Qt::SizeVerCursor;
    case CursorId::SizeHorizontal:
        return Qt::SizeHorCursor;
    case CursorId::SizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    case CursorId::SizeDiagonalUp:
        return Qt::SizeBDiagCursor;
    case CursorId::Arrow:
        break;
    }
    return Qt::ArrowCursor;
}
