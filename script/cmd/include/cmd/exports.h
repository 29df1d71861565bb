// Includes the script interface's C header with its calls marked for export from libtavor.so.
// Every source of the library that defines or calls a script export includes this header, never
// tavorscript.h alone, so that the calls keep their default visibility.
#pragma once

#define TAVOR_API __attribute__((visibility("default")))
#include "cmd/tavorscript.h"
