// The phonetic key of a name and the key-bucket file of a name-index build.
//
// A phonetic key (at most 36 characters and a NUL) sorts by the sound of a name: a four-character
// sound code, a length byte (32 + n), n characters of a trimmed second string, then four coded
// numbers (minimum and span of two ranges), each as 6-bit groups, least significant first, with
// bit 6 marking the last byte. A blank name gives the empty key. A second string too long to leave
// room for the numbers is cut so that the whole key fits.
//
// The key-bucket file collects a build's keys per layer and key kind in chains of 512-byte blocks
// (a link, a used count, 506 data bytes), so that each bucket reads back in the order it was
// written with one 522-byte buffer per bucket in memory.
#pragma once

#include "bfnew/cdxaccess.h"
#include "bfnew/stores.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kPhoneticKeyLength = 36;
using PhoneticKey = std::array<char, kPhoneticKeyLength + 1>;

/// Builds the key of name with a second string (trimmed in place) and two ranges given by their
/// ends in either order. Returns keyOut.
PhoneticKey& PhkBuild(std::string_view name, const std::int32_t ranges[4], std::string& secondString,
                      PhoneticKey& keyOut);
/// Reads a key back: the sound code, the second string and the ranges as minimum 1, maximum 1,
/// minimum 2, maximum 2. Any output may be null.
void PhkDecode(const char* key, std::string* codeOut, std::string* secondOut, std::int32_t rangesOut[4]);

inline constexpr std::uint32_t kKbfBlock = 512;
inline constexpr std::uint32_t kKbfData = 506;
inline constexpr std::uint32_t kKbfNoBlock = 0xFFFFFFFF;

struct KeyBucket
{
    std::uint32_t firstBlock = 0;
    std::uint32_t writeOffset = 0;
    std::uint16_t readPos = 0;
    bool sealed = false;     // rewound once: the last block is on disk, or the only one in memory
    bool manyBlocks = false; // the chain has more than the first block
    std::array<std::uint8_t, kKbfBlock> block{};
};

struct KeyBucketFile
{
    int fd = -1;
    std::string path;
    std::uint32_t nextFree = 0;
    std::int32_t fed = 0;                            // keys handed out by the feed, for the progress display
    std::vector<std::unique_ptr<KeyBucket>> buckets; // null while a bucket is empty
};

/// Creates the file among the swap directories with the extension ".$$x". Null on failure (404
/// out of memory, 209 with the path when no file can be made).
KeyBucketFile* KbfCreate(IndexStores& db, std::uint16_t bucketCount);
/// Appends a record of up to 255 bytes to a bucket. 0 or -1.
int KbfPut(IndexStores& db, KeyBucketFile* file, std::uint16_t bucket, std::string_view data);
/// Prepares a bucket for reading from its first record. 0, or -1 on a read or write failure.
int KbfRewind(IndexStores& db, KeyBucketFile* file, std::uint16_t bucket);
/// The next record of a bucket into out: its length; -2 at the end or for an empty bucket; -1 on a
/// read failure.
int KbfNext(IndexStores& db, KeyBucketFile* file, std::uint16_t bucket, std::string& out);
/// Frees the buffers, closes and deletes the file.
void KbfClose(IndexStores& db, KeyBucketFile* file);

/// The key feed of a name-index build (feed data: the KeyBucketFile). Bucket records are the
/// record number, 4 bytes little-endian, followed by the key text.
std::int32_t NEXTIXKEY(IndexStores& db, CdxFeedRequest request, void* feedData, std::span<std::byte> state,
                       CdxTag* tag, std::span<char> key);
/// The feed's answer to a bucket that cannot be read: engine error -70 in its high half.
inline constexpr std::int32_t kNextIxKeyReadError = static_cast<std::int32_t>(0xFFBAFFFEu);
