// The pickers of fill patterns, line styles and symbols, and the samples they show.
//
// Only the application can draw a style, so it installs a sampler: how many styles of a kind exist,
// their codes and names, and the drawing of one sample into a rectangle of a drawing context. The
// picker shows every style of the kind as a sample and gives the code chosen. Tests answer the
// picker through a responder, as they answer message boxes.
#pragma once

#include "platform/dc.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The style kinds; the numbers are the picker kinds that dialogs and requests name.
enum class DlgStyleKind : std::uint16_t
{
    Fill = 18,
    Line = 20,
    Symbol = 21,
};

struct DlgStyleSampler
{
    std::function<std::vector<std::int32_t>(DlgStyleKind)> codes;
    std::function<std::string(DlgStyleKind, std::int32_t)> name;
    /// What a user reads beside a style's sample in a drop list: the style library's name of it.
    /// Without it, the name above.
    std::function<std::string(DlgStyleKind, std::int32_t)> title;
    /// Draws the sample of a style into the rectangle (device coordinates, y upward) of the context.
    std::function<void(DlgStyleKind, std::int32_t, DcHandle, const DeviceRect&)> draw;
};

/// Installs the sampler; returns the one installed before.
DlgStyleSampler DlgSetStyleSampler(DlgStyleSampler sampler);

/// A new bitmap of the size with the sample of a style on the window colour; none without a sampler
/// or for an empty size. The caller deletes it.
BitmapHandle DlgStyleSampleBitmap(DlgStyleKind kind, std::int32_t code, int width, int height);

/// The codes of the styles of a kind, in the order the pickers show them; empty without a sampler.
std::vector<std::int32_t> DlgStyleCodes(DlgStyleKind kind);

/// The title of a style (the sampler's title, else its name, else the code in decimal).
std::string DlgStyleTitle(DlgStyleKind kind, std::int32_t code);

/// Shows the picker of a kind with the current style chosen, owned by a window; the style chosen,
/// or none when cancelled (or there is nothing to choose from).
std::optional<std::int32_t> DlgPickStyle(WindowHandle owner, DlgStyleKind kind, std::int32_t current);

/// Answers pickers without showing them (tests, unattended hosts): the responder is asked instead
/// of the user. An empty responder shows them again. Returns the one installed before.
using DlgStyleResponder = std::function<std::optional<std::int32_t>(DlgStyleKind, std::int32_t current)>;
DlgStyleResponder DlgSetStyleResponder(DlgStyleResponder responder);
