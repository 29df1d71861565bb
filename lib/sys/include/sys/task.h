// The task's argument list, prepared once when the application registers at start-up.
#pragma once

#include <string>
#include <vector>

/// The arguments of the task: each argument, and the first argument joined by a blank to the
/// command-line tail (the other arguments, each separated by a blank).
struct SysArgumentList
{
    std::vector<std::string> arguments;
    std::string joined;
    bool built = false;
};

/// Registers the application at start-up: builds the argument list from the argument vector the
/// first time it is given one (a run without an argument vector builds nothing); later calls keep
/// the first list. Returns the list.
const SysArgumentList& SysRegisterApp(int argc, const char* const* argv);

/// Forgets the argument list (the state of a freshly loaded program).
void SysTaskReset();
