// Marks the functions that libtavor.so exports: the life-cycle calls and the script calls. Every
// other symbol of the library stays hidden.
#pragma once

#define TAVOR_EXPORT extern "C" __attribute__((visibility("default")))
