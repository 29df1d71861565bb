// The compiled outlines of the symbol set, in ascending code order (generated from the source).
#pragma once

#include "graf/symbols.h"

#include <span>

std::span<const SymbolOutline> SymbolTable();
