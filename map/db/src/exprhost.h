// The map database as the expression language's host in map mode.
#pragma once

#include "adl/context.h"

#include <memory>

struct MapDatabase;

/// Makes the database the map that expressions read (AdlSetHost) for as long as the object lives;
/// the display and date-format parts of the host stay as they were. Destroying it removes the map
/// from the host when it is still the installed one.
std::unique_ptr<AdlMapAccess> DbMakeExprHost(MapDatabase& db);
