// Dialog lists of a layer's fields: two columns, the field's name and its description, each row
// tagged with the field's FieldId.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>

struct MapDatabase;

/// A list of the layer's fields whose property bits lie within the mask (DbNextField), or with a
/// mask of 0 of the one given field (none: an empty list). 0 when a row cannot be filled (error
/// 41364 pending, the list freed).
DlgListHandle DbFieldListCreate(MapDatabase& db, LayerId layer, FieldId field, std::uint16_t mask,
                                std::uint32_t listFlags);

/// The FieldId of a row; none for an unknown list or row.
FieldId DbFieldListTag(DlgListHandle list, int row);

/// The name of a row's field: 0, or -1 for an unknown list or row.
int DbFieldListName(DlgListHandle list, int row, std::string& out);
