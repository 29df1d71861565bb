// The part of the map database in which the index layers keep their state: the compound-index
// context, the name-index state and the edit store, each made by its start-up and freed by its
// shutdown, and the map's layer walk that the edit store asks for the layers to give tags.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct CdxContext;
struct NdbState;
struct EditStore;

struct IndexStores
{
    CdxContext* cdx = nullptr;
    NdbState* ndb = nullptr;
    EditStore* edits = nullptr;
    /// The layer numbers of the map's layers whose type bit is in mask, in the map's order.
    std::function<std::vector<std::int16_t>(std::uint16_t mask)> layerNumbers;
};
