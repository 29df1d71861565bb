// Bounded copies into fixed-size text fields, trims and small text edits.
//
// A fixed-size field is a span of chars that always ends up NUL-terminated: its size counts the
// NUL, and nothing is ever written outside it.
#pragma once

#include <span>
#include <string>
#include <string_view>

/// Copies at most size − 1 characters of src into dst and terminates it; an empty dst is left
/// alone. Returns dst.
std::span<char> StrCopyN(std::span<char> dst, std::string_view src);

/// StrCopyN into a field of a record: the bytes after the text are zeros as well, so that records
/// that hold the same texts are the same bytes. Returns dst.
std::span<char> StrCopyField(std::span<char> dst, std::string_view src);

/// The text of a fixed-size field: up to its first NUL, or the whole field when it holds none. The
/// view points into the field.
std::string_view StrFieldView(std::span<const char> field);

/// The text of a fixed-size field as StrFieldView finds it, copied.
std::string StrFieldText(std::span<const char> field);

/// Appends as much of src to the NUL-terminated text in dst as fits, and terminates it. A dst that
/// holds no NUL is first terminated at its last byte. Returns dst.
std::span<char> StrCatN(std::span<char> dst, std::string_view src);

/// Appends ch to the text until it is size − 1 characters long, and terminates it there.
std::span<char> StrPadN(std::span<char> buf, char ch);

/// White space: blank, tab, line feed, vertical tab, form feed and carriage return.
bool StrIsSpace(char ch);

/// Remove leading, trailing, or trailing and then leading white space, in place; return the text.
std::string& StrTrimLeft(std::string& text);
std::string& StrTrimRight(std::string& text);
std::string& StrTrim(std::string& text);

/// Removes every occurrence of ch; returns the text.
std::string& StrDeleteChar(std::string& text, char ch);

/// True when the text is empty or holds only blanks (the character 32, not other white space).
bool StrIsBlank(std::string_view text);

/// A name fit for a file or a column: trailing white space removed, characters before the first
/// letter or digit dropped, and later characters other than letters, digits and "+-_.~" replaced
/// by '_'. changed tells whether anything was dropped or replaced.
struct SanitizedName
{
    std::string name;
    bool changed = false;
};
SanitizedName NameSanitize(std::string_view text);
