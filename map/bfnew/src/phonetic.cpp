// Phonetic keys; see phonetic.h.
#include "bfnew/phonetic.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Packs a name, a second string and two number ranges into one key of fixed length, and unpacks
// such a key again. PhkBuild writes a four-character sound code, a biased length byte, the second
// string and four numbers in 6-bit groups; PhkDecode walks the same layout. The byte count of
// CodedBytes, the bytes of PutValue and the reading loop of PhkDecode have to change together.
constexpr std::string_view kGroupFrom = "1234567890BFPVCGJKQSXZDTLMNR";
constexpr std::string_view kGroupTo = "1234567890BBBBCCCCCCCCDDLMMR";
constexpr std::size_t kCodeLength = 4;
constexpr std::size_t kSecondAt = 5;
constexpr std::uint8_t kLengthBias = 32;
constexpr std::uint8_t kGroupMore = 0x80;
constexpr std::uint8_t kGroupLast = 0x40;
constexpr std::uint8_t kGroupBits = 0x3F;

/// Leading letters rewritten before the sound code is taken; the first rule that fits applies.
struct PrefixRule
{
    std::string_view from;
    std::string_view to;
};
// KN has to stand before K: KNOX becomes NOX and KARL becomes CARL, but with K first KNOX would
// turn into CNOX.
constexpr PrefixRule kPrefixRules[] = {
    {"DG", "G"}, {"KN", "N"}, {"K", "C"},  {"MAC", "MC"}, {"MAK", "MC"},
    {"PH", "F"}, {"PF", "F"}, {"RH", "R"}, {"SCH", "S"},  {"WR", "R"},
};

// The two strings pair up by position, so they must stay equally long. F gives B and N gives M;
// vowels, H, W, Y and other characters not listed give a blank.
char Group(char c)
{
    std::size_t at = kGroupFrom.find(c);
    return at == std::string_view::npos ? ' ' : kGroupTo[at];
}

std::size_t CodedBytes(std::uint32_t value)
{
    std::size_t n = 1;
    while (value >>= 6)
        ++n;
    return n;
}

// The low group goes first, so 100 becomes 0xA4 (36, more to come) and 0x41 (1 times 64, last). A
// flag bit is set in each byte, so none is zero and PhkDecode can take NUL as the end.
std::size_t PutValue(char* out, std::uint32_t value)
{
    if (value == 0) {
        out[0] = static_cast<char>(kGroupLast);
        return 1;
    }
    std::size_t n = 0;
    while (value != 0) {
        std::uint32_t group = value & kGroupBits;
        value >>= 6;
        out[n++] = static_cast<char>((value == 0 ? kGroupLast : kGroupMore) | group);
    }
    return n;
}

std::string Trim(std::string_view text)
{
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}

} // namespace

// "Knight" becomes NIGHT and then the code "NCD ". A blank name leaves the key all NUL, without
// ranges, though secondString has already been trimmed for the caller.
PhoneticKey& PhkBuild(std::string_view name, const std::int32_t ranges[4], std::string& secondString,
                      PhoneticKey& keyOut)
{
    keyOut.fill('\0');
    secondString = Trim(secondString);
    std::string prepared = Trim(name);
    if (prepared.empty())
        return keyOut;
    for (char& c : prepared)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const PrefixRule& rule : kPrefixRules)
        if (prepared.starts_with(rule.from)) {
            prepared.replace(0, rule.from.size(), rule.to);
            break;
        }

    std::string code(1, prepared[0]);
    char previous = Group(prepared[0]);
    for (std::size_t i = 1; i < prepared.size() && code.size() < kCodeLength; ++i) {
        char c = prepared[i];
        char group = Group(c);
        // A blank group adds nothing but resets previous, so equal groups count twice when a vowel
        // parts them. Digits are kept even when repeated.
        if (group != previous || std::isdigit(static_cast<unsigned char>(c))) {
            if (group != ' ')
                code += group;
            previous = group;
        }
    }
    code.resize(kCodeLength, ' ');
    std::memcpy(keyOut.data(), code.data(), kCodeLength);

    std::uint32_t values[4];
    // Each pair is stored as its smaller bound and the distance, so 200 and 100 come back as 100
    // and 200.
    for (int r = 0; r < 2; ++r) {
        auto a = static_cast<std::uint32_t>(ranges[2 * r]);
        auto b = static_cast<std::uint32_t>(ranges[2 * r + 1]);
        values[2 * r] = std::min(a, b);
        values[2 * r + 1] = std::max(a, b) - std::min(a, b);
    }
    std::size_t valueBytes = 0;
    for (std::uint32_t v : values)
        valueBytes += CodedBytes(v);
    // Only the second string is shortened to fit; the numbers keep all their bytes.
    std::size_t room = kPhoneticKeyLength - kSecondAt - valueBytes;
    std::string second = secondString.substr(0, std::min(secondString.size(), room));
    keyOut[kCodeLength] = static_cast<char>(kLengthBias + second.size());
    std::memcpy(keyOut.data() + kSecondAt, second.data(), second.size());
    std::size_t at = kSecondAt + second.size();
    for (std::uint32_t v : values)
        at += PutValue(keyOut.data() + at, v);
    return keyOut;
}

// The length byte is read even if the code is empty, so key must point to a full-length buffer.
// Each output may be null.
void PhkDecode(const char* key, std::string* codeOut, std::string* secondOut, std::int32_t rangesOut[4])
{
    std::size_t codeLength = strnlen(key, kCodeLength);
    if (codeOut)
        codeOut->assign(key, codeLength);
    auto lengthByte = static_cast<std::uint8_t>(key[kCodeLength]);
    std::size_t secondLength = lengthByte >= kLengthBias ? lengthByte - kLengthBias : 0;
    secondLength = std::min(secondLength, kPhoneticKeyLength - kSecondAt);
    if (secondOut)
        secondOut->assign(key + kSecondAt, strnlen(key + kSecondAt, secondLength));
    if (!rangesOut)
        return;
    std::uint32_t values[4] = {0, 0, 0, 0};
    if (lengthByte != 0) {
        std::size_t at = kSecondAt + secondLength;
        for (std::uint32_t& v : values) {
            for (int shift = 0; at < kPhoneticKeyLength && key[at] != '\0'; shift += 6) {
                auto b = static_cast<std::uint8_t>(key[at++]);
                // Groups from bit 32 on are skipped, because such a shift is undefined for a
                // 32-bit value.
                if (shift < 32)
                    v |= static_cast<std::uint32_t>(b & kGroupBits) << shift;
                if ((b & kGroupLast) != 0)
                    break;
            }
        }
    }
    rangesOut[0] = static_cast<std::int32_t>(values[0]);
    rangesOut[1] = static_cast<std::int32_t>(values[0] + values[1]);
    rangesOut[2] = static_cast<std::int32_t>(values[2]);
    rangesOut[3] = static_cast<std::int32_t>(values[2] + values[3]);
}
