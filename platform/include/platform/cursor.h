// Mouse cursors by name. The cursor set last shows over every window of the program until another
// is set; Arrow gives the windows their own cursors back.
#pragma once

#include <cstdint>

enum class CursorId : std::uint8_t
{
    Arrow,
    Wait,
    Cross,
    Hand,
    IBeam,
    SizeAll,
    SizeVertical,
    SizeHorizontal,
    SizeDiagonalDown, // upper left to lower right
    SizeDiagonalUp,   // lower left to upper right
};

/// The cursor set last (Arrow at the start).
CursorId CursorCurrent();

/// Sets the cursor and returns the one it replaces.
CursorId CursorSet(CursorId cursor);

/// The nested wait cursor of long work: the outermost begin saves the cursor set and shows the
/// wait cursor, the matching end restores the saved one; an end without a begin does nothing.
void CursorWaitBegin();
void CursorWaitEnd();
/// How many begins are not yet ended.
int CursorWaitDepth();

/// A wait-cursor section for a scope.
class CursorWaitSection
{
public:
    CursorWaitSection() { CursorWaitBegin(); }
    ~CursorWaitSection() { CursorWaitEnd(); }
    CursorWaitSection(const CursorWaitSection&) = delete;
    CursorWaitSection& operator=(const CursorWaitSection&) = delete;
};

/// Shows a cursor for a scope and restores the previous one.
class CursorGuard
{
public:
    explicit CursorGuard(CursorId cursor) : previous_(CursorSet(cursor)) {}
    ~CursorGuard() { CursorSet(previous_); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    CursorId previous_;
};
