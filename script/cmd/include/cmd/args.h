// Argument cells of the requests: what a request handler reads its arguments from and writes its
// results through.
//
// Each request gets a frame of its own, which lives as long as the request runs; requests that an
// event callback makes while another runs get a new frame, so that the outer request's cells are
// untouched when it goes on. Every cell knows the C type of the host's variable behind it and
// whether it may be written; a reader or writer of another type, a null address, a missing cell
// or an array too short for what is asked is a bad argument, reported by its position (counted
// from 1 in texts, from 0 in code).
#pragma once

#include "cmd/layerref.h"
#include "cmd/tavorscript.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// The C type of a host variable behind a cell.
enum class ArgType : std::uint8_t
{
    None,    // a cell not given
    Long,    // int32_t
    Real,    // double
    Text,    // const char*, NUL-terminated
    TextOut, // TavorText
    Point,   // TavorPoint
    Array,   // TavorArray
    Address, // intptr_t (written only)
    Unused,  // an argument that is read by no handler
};

/// One cell: the type, whether it may be written, and the host variable's address.
struct ScriptArg
{
    ArgType type = ArgType::None;
    bool writable = false;
    const void* address = nullptr;
};

ScriptArg ArgCell(const std::int32_t* p);
ScriptArg ArgCell(std::int32_t* p);
ScriptArg ArgCell(const double* p);
ScriptArg ArgCell(double* p);
ScriptArg ArgCell(const char* p);
ScriptArg ArgCell(TavorText* p);
ScriptArg ArgCell(const TavorPoint* p);
ScriptArg ArgCell(TavorPoint* p);
ScriptArg ArgCell(const TavorArray* p);
ScriptArg ArgCell(TavorArray* p);
ScriptArg ArgCell(intptr_t* p);
ScriptArg ArgCell(const void* p); // an unused argument

/// The most cells of one request.
inline constexpr int kScriptArgMax = 19;

/// The cells of one request.
struct ArgFrame
{
    std::array<ScriptArg, kScriptArgMax> cells{};
    int count = 0;
};

/// Makes `frame` the current one while it lives, and the previous one current again after.
class ArgFrameScope
{
public:
    explicit ArgFrameScope(ArgFrame& frame);
    ~ArgFrameScope();
    ArgFrameScope(const ArgFrameScope&) = delete;
    ArgFrameScope& operator=(const ArgFrameScope&) = delete;

private:
    ArgFrame* previous_;
};

/// The current request's cell n; a cell of type None when there is none.
const ScriptArg& ScmdArg(int n);

// Readers: 0, or -1 with a pending error (a bad argument, unless said otherwise).

int ScmdArgLong(int n, std::int32_t& out);
int ScmdArgReal(int n, double& out);
/// A 32-bit value whose absolute value is below 65536, kept as its low 16 bits; else error 29183
/// (message 21256 with the position) and 0 stored.
int ScmdArgShort(int n, std::int16_t& out);
/// Two 32-bit values of a point cell.
int ScmdArgPoint(int n, TavorPoint& out);
/// `out.size()` values of an array cell of int32_t, or of double.
int ScmdArgLongs(int n, std::span<std::int32_t> out);
int ScmdArgReals(int n, std::span<double> out);
/// The element count of an array cell (after checking its descriptor and element size).
int ScmdArgArrayCount(int n, std::size_t elementSize, std::int32_t& count);
/// minimum <= value <= maximum, else ScmdBadArg(n).
int ScmdArgRange(int n, std::int32_t& out, std::int32_t minimum, std::int32_t maximum);
/// A 16-bit value that equals one of `choices`: its position in them (0-based), else -1 after
/// ScmdBadArg(n).
int ScmdArgChoice(int n, std::int16_t& out, std::span<const std::int16_t> choices);
/// The text of a text cell, at most 255 characters (longer: a bad argument).
int ScmdArgTextRef(int n, std::string& out);
/// The text, shorter than `size` (else error 507 with no argument) and without trailing blanks.
int ScmdArgText(int n, std::size_t size, std::string& out);
/// A layer reference with a list of 1 to 8 and an item within the list's bounds, resolved with the
/// checks; a reference that fails is a bad argument.
int ScmdArgLayerRef(int n, std::uint32_t checks, LayerRef* reference, ScriptLayerList* list);
/// The number of cells of the current request; for n below it the cell's type.
int ScmdArgInfo(int n, ArgType& type);

// Writers: 0, or -1 after ScmdBadArg(n) (a cell that is not writable or of another type).

int ScmdPutLong(int n, std::int32_t value);
int ScmdPutReal(int n, double value);
int ScmdPutPoint(int n, TavorPoint value);
int ScmdPutAddress(int n, std::intptr_t value);
int ScmdPutLongs(int n, std::span<const std::int32_t> values);
int ScmdPutReals(int n, std::span<const double> values);
/// The text with its NUL into the host's buffer; a buffer too short for it is error 507.
int ScmdPutText(int n, std::string_view text);

// Reports.

/// Records error 29179 with message 21268 (a numeric cell: its value and position) or 21327 (any
/// other: its text, or the empty text when it has none, and position). Always -1.
int ScmdBadArg(int n);
/// Records error 0x7000 | error with message 0x5300 | item formatted with the position. -1.
int ScmdArgError(int n, std::uint16_t error, std::uint8_t item);

/// A request handler: the sub-function in, 0 or -1 (with a pending error) out.
using KvoHandler = int (*)(int sub);

/// Runs a request: opens the call scope, fills a new frame with the cells, silences errors and
/// sets the key mode of script calls, runs the handler, shows a warning left pending by a
/// successful handler, and turns a failure into host error 20000 + class x 256 + number. The
/// handler's result (-1 on any failure, also a refused call).
std::int32_t KvoDispatch(KvoHandler handler, int sub, std::span<const ScriptArg> cells);
