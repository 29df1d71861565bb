// The lexical level of the token files: character classes, reading one token, the written form of
// a text, and the copying reader with which an update reproduces what it does not rewrite.
//
// A token is a bare run of characters, or a text in double quotes; a backslash escapes in both.
// Blanks, TABs, commas and "=" separate tokens; "/" starts a comment that runs to the end of its
// line; two commas with nothing between them, or a comma at the end of a line, give an empty
// token. "{" and "}" are plain characters: a brace is structure only as a whole unquoted token,
// which is why every read notes in the stream whether its token was quoted. Tokens and written
// forms have no length limit: TokQuote of any text reads back as that text.
#pragma once

#include "tok/stream.h"

#include <optional>
#include <string>
#include <string_view>

/// Reads the next token; nullopt when the input ended before a token began.
std::optional<std::string> TokReadToken(TokStream& in);

/// Reads the first token of a text in memory; empty when the text holds none.
std::string TokReadTokenText(std::string_view text);

/// Reads the next token like TokReadToken, but writes everything it passes over before the
/// token (separators, blank lines, comments) to the output unchanged, and keeps the token as it
/// stood, with the character that ended it, in in.rawText. Commas give no empty tokens here.
std::optional<std::string> TokReadTokenCopy(TokStream& in, TokStream& out);

/// Writes the raw text of the last copying read; false when the write failed.
bool TokWriteRaw(const TokStream& in, TokStream& out);

/// The written form of a text: bare when it needs no quotes, else in double quotes with the
/// characters that must be escaped written as escapes; the empty text is "".
std::string TokQuote(std::string_view text);
