// Shared libraries that the platform opens when they are first needed instead of linking them: a
// start that never uses them (no projection, no workbook) then loads none of them, nor the
// libraries they bring. The sonames come from the build (cmake/TavorSoname.cmake), which stops when
// a library is missing; at run time a library that cannot be opened, or that lacks an entry point,
// is reported by the feature that needs it, with the loader's reason.
#pragma once

#include <dlfcn.h>
#include <string>

/// Opens `soname` for the rest of the run; null when it cannot be opened, with `error` saying which
/// library (`what` names it for a user) and why.
void* SharedLibOpen(const char* soname, const char* what, std::string& error);

/// Binds the entry points of one opened library by name and remembers the first one it lacks.
class SharedLibBinder
{
public:
    explicit SharedLibBinder(void* library) : library_(library) {}

    template <typename Function> void operator()(const char* name, Function& slot)
    {
        slot = reinterpret_cast<Function>(::dlsym(library_, name));
        if (slot == nullptr && missing_ == nullptr)
            missing_ = name;
    }

    /// True when every entry point was found; else `error` names the first one missing and the
    /// library is closed again.
    bool Complete(const char* soname, const char* what, std::string& error);

private:
    void* library_;
    const char* missing_ = nullptr;
};
