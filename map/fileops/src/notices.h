// What the whole-file operations tell the notification hook when they end, and the quiet they
// keep around an inner operation.
#pragma once

#include "db/fileslot.h"
#include "db/notify.h"

struct MapDatabase;

namespace fops {

/// Tells the hook that the layers of a file changed: a list of the file's layers and -1, freed
/// after the call. Nothing for a file that is not open or has no layer.
void NotifyFileLayers(MapDatabase& db, FileHandle file);

/// Tells the hook that a table's structure changed: its layer. Nothing for a table without one.
void NotifyRestructured(MapDatabase& db, FileHandle file);

/// For its life only the link notifications (those of a structure applied to a layer) reach the
/// hook; the hook's mask and state are saved first and restored as they were.
class LinkNoticesOnly
{
public:
    explicit LinkNoticesOnly(MapDatabase& db);
    ~LinkNoticesOnly();
    LinkNoticesOnly(const LinkNoticesOnly&) = delete;
    LinkNoticesOnly& operator=(const LinkNoticesOnly&) = delete;

private:
    MapDatabase& db_;
    NotifyHook saved_;
    bool held_ = false;
};

} // namespace fops
