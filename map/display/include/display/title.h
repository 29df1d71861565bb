// The title element's content: three lines of the page's TitleRecord, stacked evenly in the
// element, each split at '|' into a left-aligned, a centred and a right-aligned part.
#pragma once

#include <string>
#include <string_view>

/// The character that separates the parts of a title line.
inline constexpr char kTitleSeparator = '|';

/// The three parts of one title line.
struct TitleParts
{
    std::string left;
    std::string centre;
    std::string right;
    bool operator==(const TitleParts&) const = default;
};

/// Splits a line at its first two separators: one portion is the centre part, two portions the
/// left and the right part, three the left, centre and right part. A third separator and what
/// follows it stay in the third portion; a portion after the last separator counts only when it
/// is not empty.
TitleParts TitleSplit(std::string_view text);
