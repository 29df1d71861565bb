// Shared pieces of the layer manager's sources: error codes, notification kinds and small
// helpers over the store.
#pragma once

#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "qel/error.h"
#include "slotview.h"

#include <string>
#include <string_view>

/// No layers are open, so there are no flags.
inline constexpr ErrorCode kErrNoFlagStore{32887};

namespace lyr {

inline constexpr ErrorCode kErrNameTooLong{41479};
inline constexpr ErrorCode kErrNoLayer{12702};
inline constexpr ErrorCode kErrReadOnlyPair{28889};
inline constexpr ErrorCode kErrLinkedNoFile{8608};
inline constexpr ErrorCode kErrSubLayerType{41161};
inline constexpr ErrorCode kErrSubLayerRemove{45278};

/// The record at an id, or null (ids outside 0 to 255 included).
inline LayerRecord* Record(LayerStore& store, LayerId id)
{
    if (id.value < 0 || id.value >= kLayerSlots)
        return nullptr;
    return store.layers[id.value].get();
}

/// ASCII case-insensitive comparison: negative, 0 or positive.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

/// The part of a name behind the first separator; the whole name when it has none.
std::string_view NamePart(std::string_view name);

/// The separator text.
std::string Separator();

/// At most n characters of a text.
inline std::string_view Cut(std::string_view text, std::size_t n)
{
    return text.substr(0, std::min(text.size(), n));
}

/// Reports the internal warning of a getter or setter that could not lock its layer.
void LockWarning(const char* module, int line);

} // namespace lyr

/// Locks a layer into `name`, or reports the internal warning of the module (kModule in the
/// source) and returns `failure`. `name` is declared, so it stands bare.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define LOCK_OR_WARN(name, db, id, access, failure)                                                          \
    LayerLock name(db, id, access);                                                                          \
    if (!name) {                                                                                             \
        LockWarning(kModule, __LINE__);                                                                      \
        return failure;                                                                                      \
    }
// NOLINTEND(bugprone-macro-parentheses)
