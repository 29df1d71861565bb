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
