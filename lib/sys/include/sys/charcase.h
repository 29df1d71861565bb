// Letter case and comparison of text.
//
// Text in data is bytes: Windows-1252, or UTF-8 where a text did not fit. Case conversion follows
// the letters of Windows-1252 (so 'é' and 'É' pair up, 'ß' has no upper case); a text that is
// valid UTF-8 and holds non-ASCII characters is converted character by character, so that its
// multi-byte sequences stay intact. Comparisons are by byte; the case-blind ones fold ASCII
// letters only.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

/// Compares at most n characters by byte value; < 0, 0 or > 0. The end of a text compares below
/// any character.
int StrCollateCmpN(std::string_view a, std::string_view b, std::size_t n);

/// Compares whole texts by byte value.
int StrCollateCmp(std::string_view a, std::string_view b);

/// As StrCollateCmpN and StrCollateCmp, with ASCII letters compared without case.
int StrCaseCmpN(std::string_view a, std::string_view b, std::size_t n);
int StrCaseCmp(std::string_view a, std::string_view b);

/// A Windows-1252 character converted to upper or lower case; others come back unchanged.
char CaseUpperChar(char ch);
char CaseLowerChar(char ch);

/// True when lower-casing changes ch (an upper-case letter).
bool CaseIsUpper(char ch);

/// True for a lower-case letter: below 128 the ASCII lower-case class, from 128 on a character
/// that upper-casing changes.
bool CaseIsLower(char ch);

/// Converts a text to upper case in place; returns it.
std::string& CaseUpperStr(std::string& text);

/// Upper-cases the text, then lower-cases every letter after the first of each word (a run that
/// begins with a letter and goes on over letters and digits); returns it.
std::string& StrTitleCase(std::string& text);

/// The index of the first entry equal to word ignoring ASCII case, or -1.
int StrListIndex(std::string_view word, std::span<const std::string_view> list);

/// The longest beginning of text of at most limit bytes that does not end inside a character: a
/// text of valid UTF-8 is cut before a character that would not fit whole (cut inside one, the
/// rest would no longer read as UTF-8, and its other characters would show as Windows-1252); any
/// other text is cut at limit.
std::string_view StrCutText(std::string_view text, std::size_t limit);
