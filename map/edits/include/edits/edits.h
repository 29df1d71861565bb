// The edit store: small fixed-size records of edits per layer in up to ten temporary slots, each
// a compound index file of its own among the swap directories, with one tag per map layer. A
// record's key and data travel in an index entry: the key text holds the key part (a text key
// padded with blanks, a binary key as two characters 0x20 + half-byte per byte) and data bytes 3
// and up; the entry's record number holds data bytes 0 to 2.
#pragma once

#include "bfnew/cdxaccess.h"
#include "bfnew/stores.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr int kEdSlots = 10;
/// Key characters and data characters of an entry together.
inline constexpr int kEdMaxKeyAndDataSize = 255;
/// The layer-type mask of every layer that gets a tag (all but Notype layers).
inline constexpr std::uint16_t kEdLayerMask = 2031;

inline constexpr std::uint8_t kEdTextKey = 1;
inline constexpr std::uint8_t kEdChanged = 4;

struct EditSlot
{
    CdxIndex* index = nullptr; // null: the slot is free
    CdxTableDesc* table = nullptr;
    std::uint16_t dataSize = 0;
    std::uint16_t keySize = 0;
    std::uint8_t flags = 0;
};

struct EditStore
{
    std::uint16_t errorCode = 0;
    std::string errorText;
    CdxIndex* lookupIndex = nullptr;
    std::int16_t lookupLayer = -1;
    CdxTag* lookupTag = nullptr;
    std::array<EditSlot, kEdSlots> slots{};
};

struct EditCursor
{
    int slot = 0;
    CdxIndex* index = nullptr;
    IndexStores* db = nullptr;
    CdxTag* tag = nullptr;
    std::int16_t layer = -1;
    CdxFindState find;
};

int EdStartup(IndexStores& db);
int EdShutdown(IndexStores& db);
/// The number (1 to 10) of a newly opened slot, or 0 when none is free or it cannot be made.
int EdSlotOpen(IndexStores& db, std::uint16_t keySize, std::uint16_t dataSize, bool textKey);
/// Closes and deletes the slot's file; 0 or -1 (0 for a free slot).
int EdSlotClose(IndexStores& db, int slot);
/// Stores a record (key of key size bytes, data of data size bytes), replacing one with that key.
int EdPut(IndexStores& db, int slot, std::int16_t layer, std::string_view key,
          std::span<const std::uint8_t> data);
/// Fetches the data stored for a key; -1 when there is none.
int EdGet(IndexStores& db, int slot, std::int16_t layer, std::string_view key,
          std::span<std::uint8_t> dataOut);
/// Lists the slot's records tag by tag, in key order within a tag; null when there are no more.
EditCursor* EdFirst(IndexStores& db, int slot, EditCursor& cursor, std::string* keyOut,
                    std::span<std::uint8_t> dataOut, std::int16_t* layerOut);
EditCursor* EdNext(EditCursor& cursor, std::string* keyOut, std::span<std::uint8_t> dataOut,
                   std::int16_t* layerOut);
void EdSetSlotChanged(IndexStores& db, int slot, bool on);
