// How the table engine reports failure: every engine operation raises a TableError instead of
// returning an error value, and the table layer above catches it and turns it into the pending
// error. An error carries a 16-bit code and an optional message (usually the path concerned).
// Codes below 37 are the C library's error numbers (errno); the others are the engine's own.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

using EngineCode = std::uint16_t;

inline constexpr EngineCode kEngNoSpace = 28;           // a write wrote fewer bytes than asked
inline constexpr EngineCode kEngShareRefused = 13;      // another program holds the file (EACCES)
inline constexpr EngineCode kEngShortRead = 0x1001;     // a read returned fewer bytes than asked
inline constexpr EngineCode kEngNumberTooWide = 0x1006; // a number does not fit its column
inline constexpr EngineCode kEngNoMemory = 0x1008;
inline constexpr EngineCode kEngInternal = 0x1000;
inline constexpr EngineCode kEngNoWorkArea = 4801;
inline constexpr EngineCode kEngNoColumn = 4802;
inline constexpr EngineCode kEngWrongType = 4803;
inline constexpr EngineCode kEngBadTypeLetter = 4804;
inline constexpr EngineCode kEngBadHeader = 12289;   // a damaged .DBF header
inline constexpr EngineCode kEngPathInvalid = 12291; // current key while the search path is invalid
inline constexpr EngineCode kEngBadMode = 12292;
inline constexpr EngineCode kEngBeforeFirst = 12293;
inline constexpr EngineCode kEngNoFreeSlot = 12294;
inline constexpr EngineCode kEngSlotTaken = 12295;
inline constexpr EngineCode kEngNoIndex = 12296;
inline constexpr EngineCode kEngBadIndex = 12297; // a damaged .NDX file
inline constexpr EngineCode kEngBadOrder = 12298;
inline constexpr EngineCode kEngNotInOrder = 12299;
inline constexpr EngineCode kEngOldKeyKept = 12300;
inline constexpr EngineCode kEngKeyExprTooLong = 12301;
inline constexpr EngineCode kEngNotATable = 12302;
inline constexpr EngineCode kEngBadKeyLength = 12303;
inline constexpr EngineCode kEngBadColumnType = 12304;
inline constexpr EngineCode kEngBadColumnName = 12305;
inline constexpr EngineCode kEngDuplicateColumn = 12306;
inline constexpr EngineCode kEngBadWidth = 12307;
inline constexpr EngineCode kEngBadDecimals = 12308;
inline constexpr EngineCode kEngNoSwapDir = 12315;
inline constexpr EngineCode kEngBadKeyType = 0x4002; // a key that is neither number, date nor text
inline constexpr EngineCode kEngCancelled = 32769;   // the user stopped a long operation

class TableError : public std::exception
{
public:
    TableError(EngineCode code, std::string message)
        : code_(code), message_(std::move(message)),
          what_("table engine error " + std::to_string(code) + ": " + message_)
    {
    }

    EngineCode Code() const { return code_; }
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    EngineCode code_;
    std::string message_;
    std::string what_;
};

/// Raises the code with a message (empty for none). Does not return.
[[noreturn]] void EngRaise(EngineCode code, std::string_view message = {});

/// Raises the C library's last error number with a message; an errno of 0 or one that does not
/// fit the run-time range raises EIO. Does not return.
[[noreturn]] void EngRaiseErrno(std::string_view message = {});
