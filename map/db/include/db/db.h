// Everything the map database offers, for callers that use much of it.
#pragma once

#include "db/database.h"
#include "db/drivers.h"
#include "db/expr.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "db/result.h"
