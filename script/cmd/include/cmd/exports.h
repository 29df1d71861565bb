// The script interface's C header as the library's sources include it: its calls carry their
// default visibility, so that every one of them is exported from libtavor.so.
#pragma once

#include "cmd/tavorscript.h"
