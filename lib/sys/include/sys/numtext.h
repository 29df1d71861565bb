// Number texts: the user's decimal, thousands and list separators, the conversion between the
// internal form of number texts and the user's, and numbers written to a fixed width.
//
// The internal form, used in files, keys and expressions, has '.' as decimal point and ',' between
// thousands, whatever the process locale. Texts are converted to the user's form only for display
// and back on input.
#pragma once

#include <cstdint>
#include <string>

/// Separator codes of the preferences: 0 ',', 1 '.', 2 ';'. Another code gives '.' for the
/// decimal separator and ',' for the others.
inline constexpr std::uint16_t kSeparatorKeep = 0xFFFF;

/// Sets the decimal code from the low 16 bits of settings and the thousands code from the high 16
/// bits, each unless it is kSeparatorKeep, and the list code unless list is -1.
void StrSetSeparators(std::uint32_t settings, int list);

/// Restores the initial codes: '.' decimal, ',' thousands, ',' list.
void StrResetSeparators();

char StrDecimalChar();
char StrThousandsChar();
char StrListSepChar();

/// Converts a number text from the internal form to the user's, or back, in place: the first
/// decimal point becomes the other decimal point (later separators behind it are dropped), and the
/// thousands separators before it become the other thousands separator. Nothing changes while the
/// user's separators are the internal ones. Returns the text.
std::string& StrNumToUser(std::string& text);
std::string& StrNumFromUser(std::string& text);

inline constexpr int kMaxNumberWidth = 40;

/// x in at most width characters (width is capped at 40) in the user's form: "%g" with the given
/// number of decimals, the exponent shortened ("e6", "e-5"); while the text is too wide the
/// decimals go down one by one, and at 0 the text is cut to width. The text is placed in width
/// blanks: alignment 0 at the left, 1 centred, 2 or more at the right, negative at column
/// -alignment (as far right as still fits).
std::string StrFormatNumber(double x, int width, int decimals, int alignment);
