// The entry points of the projection library that the projection layer calls, bound by name when
// the library is opened on first use. Only the projection layer and its tests include this.
#pragma once

#include <optional>
#include <proj.h>
#include <string>

struct ProjApi
{
    decltype(&proj_context_create) contextCreate = nullptr;
    decltype(&proj_context_destroy) contextDestroy = nullptr;
    decltype(&proj_log_level) logLevel = nullptr;
    decltype(&proj_context_set_enable_network) setEnableNetwork = nullptr;
    decltype(&proj_context_errno) contextErrno = nullptr;
    decltype(&proj_context_errno_string) contextErrnoString = nullptr;
    decltype(&proj_create) create = nullptr;
    decltype(&proj_destroy) destroy = nullptr;
    decltype(&proj_errno) errnoOf = nullptr;
    decltype(&proj_errno_reset) errnoReset = nullptr;
    decltype(&proj_coord) coord = nullptr;
    decltype(&proj_trans) trans = nullptr;
    decltype(&proj_factors) factors = nullptr;
    decltype(&proj_torad) toRadians = nullptr;
    decltype(&proj_todeg) toDegrees = nullptr;
};

/// Opens the shared library `soname` and binds every entry point. Nullopt when the library cannot
/// be opened or lacks one of them; `error` then says which and why. The library stays open for the
/// rest of the run.
std::optional<ProjApi> ProjOpenLibrary(const char* soname, std::string& error);
