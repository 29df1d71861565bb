// The state of the drawing-object store, shared by the files of the module.
#pragma once

#include "drawing/store.h"
#include "graf/transform.h"

#include <array>
#include <vector>

struct DobjPointBlockData
{
    DobjPointList list;
    DobjId owner;
    bool inUse = false;
};

struct DobjStoreState
{
    std::vector<DrawObject> records;        // by id; 0, 1 and 2 the roots
    std::vector<DobjPointBlockData> blocks; // by handle; 0 is none
    std::vector<DobjPointBlock> freeBlocks; // handles to reuse
    std::array<DobjCounters, 3> counters{}; // by drawing
    DobjDrawing current = DobjDrawing::Page;
    std::int32_t nextId = 3;                // 0 once the counter has run out
    std::array<std::uint64_t, 3> changes{}; // by drawing: edits since the store was made
    std::array<bool, 3> boundsComputed{};   // by drawing; cleared by the free-hand reader
    int visibility = 1;                     // VISIBLE or HIDDEN in free-hand files
    bool marksStale = false;
    bool visibleMapLayer = false;
    bool selectedOnly = false;
    DobjId findCursor;
    DobjPointList buffer;
    GraphicAttr defaultAttr;
    std::int16_t defaultNorth = 0;
};

/// The store, made on first use.
DobjStoreState& DobjState();
bool DobjValidId(DobjId id);
/// The stored record of a valid id.
DrawObject& DobjRecord(DobjId id);
DobjCounters& DobjCountersFor(DobjDrawing drawing);
/// Pushes a graphics element for a scope (when the stack has room) and pops it after.
class DobjElementScope
{
public:
    explicit DobjElementScope(PageElementId element) : pushed_(SGrafPushElement(element)) {}
    ~DobjElementScope()
    {
        if (pushed_)
            SGrafPopElement(false);
    }
    DobjElementScope(const DobjElementScope&) = delete;
    DobjElementScope& operator=(const DobjElementScope&) = delete;

private:
    bool pushed_;
};

/// Counts an edit of the drawing.
void DobjTouch(DobjDrawing drawing);
