// Opening and binding the shared libraries that the platform loads on first use.
#include "sharedlib.h"

#include <fmt/format.h>

// Opens a shared library and checks the binding of its entry points, turning each failure into a
// message for the user.
void* SharedLibOpen(const char* soname, const char* what, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        error = fmt::format("cannot open the {} {}: {}", what, soname,
                            reason != nullptr ? reason : "unknown reason");
    }
    return library;
}

bool SharedLibBinder::Complete(const char* soname, const char* what, std::string& error)
{
    if (missing_ == nullptr)
        return true;
    error = fmt::format("the {} {} has no function {}", what, soname, missing_);
    ::dlclose(library_);
    // Slots already bound point into the closed library and must not be called.
    return false;
}
