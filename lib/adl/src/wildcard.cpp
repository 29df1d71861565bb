#include "internal.h"
bool WildcardMatch(std::string_view, std::string_view, bool& failed) { failed = true; return false; }
bool WildcardReplace(std::string_view, std::string_view, std::string_view, std::string&, bool& failed) { failed = true; return false; }
