// What the layer manager reads and writes of a file slot of the map database, in one place.
#pragma once

#include "db/database.h"
#include "db/fileslot.h"

#include <string>

namespace lyr {

/// File kinds of a slot.
inline constexpr int kKindGeo = static_cast<int>(FileKind::Geographic);
inline constexpr int kKindTable = static_cast<int>(FileKind::Table);
inline constexpr int kKindPointTable = static_cast<int>(FileKind::PointTable);
inline constexpr int kKindProject = static_cast<int>(FileKind::Project);

inline int SlotNumber(const FileSlot& s)
{
    return s.number;
}
inline int SlotKind(const FileSlot& s)
{
    return static_cast<int>(s.kind);
}
/// The kind with point tables told apart.
inline int SlotKindEx(const FileSlot& s)
{
    return s.IsPointTable() ? kKindPointTable : SlotKind(s);
}
inline bool SlotWritable(const FileSlot& s)
{
    return s.access == 1;
}
inline bool SlotKept(const FileSlot& s)
{
    return s.Has(kSlotKept);
}
inline bool SlotNoLayer(const FileSlot& s)
{
    return s.Has(kSlotNoLayer);
}
inline bool SlotOpen(const FileSlot& s)
{
    return s.engine != 0;
}
inline const std::string& SlotShortName(const FileSlot& s)
{
    return s.shortName;
}
inline LayerId SlotLayer(const FileSlot& s)
{
    return s.layer;
}
inline void SlotSetLayer(FileSlot& s, LayerId id)
{
    s.layer = id;
}
inline void SlotMarkDirty(FileSlot& s)
{
    s.dirty = true;
}
inline FileSlot* SlotPartner(const FileSlot& s)
{
    return s.partner;
}
inline bool SlotIsPointRole(const FileSlot& s)
{
    return s.role == FileSubkind::PointTable;
}

/// The slot of a handle 1 to 128 whose file is open (or, with kept, also a kept slot); null else.
inline FileSlot* SlotOf(MapDatabase& db, int handle, bool kept = false)
{
    if (handle <= 0 || handle >= kDbFileSlots)
        return nullptr;
    FileSlot& s = db.files.slots[static_cast<std::size_t>(handle)];
    return SlotOpen(s) || (kept && SlotKept(s)) ? &s : nullptr;
}

} // namespace lyr
