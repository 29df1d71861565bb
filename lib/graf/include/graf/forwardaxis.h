// One axis of an element's forward transform prepared for the many points of a shape.
#pragma once

#include "graf/transform.h"

#include <algorithm>
#include <bit>
#include <cstdint>

/// One axis of a forward mapping prepared for many points: vdcOrigin + (v - origin) x scale /
/// worldExtent, truncated toward zero exactly as SGrafForwardWideX / Y divide, with a
/// multiplication by a scaled reciprocal in place of a division per point. |origin| is below 2^34
/// and scale below 2^18, so that |(v - origin) x scale| is below 2^52; for such numerators
/// floor(a / d) = floor(a x m / 2^(52 + l)) for any l >= log2 d with m = floor(2^(52 + l) / d) + 1
/// (division by invariant integers). l is at least 12, so that the quotient is a shift of the
/// product's high word. A divisor that divides the scale (1, or the device's own extent when VDC
/// counts its pixels) leaves a whole factor and no division.
class ForwardAxis
{
public:
    ForwardAxis(std::int64_t origin, std::int32_t worldExtent, std::int64_t scale, std::int64_t vdcOrigin)
        : origin_(origin), scale_(scale), vdcOrigin_(vdcOrigin), negative_(worldExtent < 0)
    {
        const std::uint64_t d = worldExtent == 0  ? 1
                                : worldExtent < 0 ? static_cast<std::uint64_t>(-std::int64_t{worldExtent})
                                                  : static_cast<std::uint64_t>(worldExtent);
        const auto dividend = static_cast<std::uint64_t>(scale < 0 ? -scale : scale);
        if (dividend % d == 0) {
            const auto factor = static_cast<std::int64_t>(dividend / d);
            factor_ = (scale < 0) != negative_ ? -factor : factor;
            return;
        }
        const int l = std::max(kLeastShift, static_cast<int>(std::bit_width(d - 1))); // 2^l >= d
        highShift_ = kNumeratorBits + l - 64;
        multiplier_ = static_cast<std::uint64_t>((Wide{1} << (kNumeratorBits + l)) / d) + 1;
    }

    /// Whether every value maps to itself.
    bool IsIdentity() const { return multiplier_ == 0 && factor_ == 1 && origin_ == 0 && vdcOrigin_ == 0; }

    std::int64_t operator()(std::int32_t v) const
    {
        if (multiplier_ == 0)
            return vdcOrigin_ + (std::int64_t{v} - origin_) * factor_;
        const std::int64_t n = (std::int64_t{v} - origin_) * scale_;
        const auto a = static_cast<std::uint64_t>(n < 0 ? -n : n);
        const auto q = static_cast<std::int64_t>(static_cast<std::uint64_t>((Wide{a} * multiplier_) >> 64) >>
                                                 highShift_);
        return vdcOrigin_ + ((n < 0) != negative_ ? -q : q);
    }

private:
    __extension__ typedef unsigned __int128 Wide;
    static constexpr int kNumeratorBits = 52;
    static constexpr int kLeastShift = 64 - kNumeratorBits;

    std::int64_t origin_;
    std::int64_t scale_;
    std::int64_t vdcOrigin_;
    bool negative_; // the world extent is negative
    int highShift_ = 0;
    std::uint64_t multiplier_ = 0; // 0 when the divisor divides the scale
    std::int64_t factor_ = 0;      // then the signed whole factor
};

/// SGrafForwardWideX / Y of an element prepared, or SGrafForwardFineX / Y at a fine scale.
inline ForwardAxis SGrafForwardAxisX(const ElementTransform& e, int fine = 1)
{
    return {e.worldOriginX, e.worldExtentX, std::int64_t{static_cast<std::uint16_t>(e.vdcExtentX)} * fine,
            std::int64_t{e.vdcOriginX} * fine};
}
inline ForwardAxis SGrafForwardAxisY(const ElementTransform& e, int fine = 1)
{
    return {e.worldOriginY, e.worldExtentY, std::int64_t{static_cast<std::uint16_t>(e.vdcExtentY)} * fine,
            std::int64_t{e.vdcOriginY} * fine};
}

/// SGrafFineToDeviceX / Y of element 0 prepared.
inline ForwardAxis SGrafFineDeviceAxisX(const ElementTransform& device, int fine)
{
    return {std::int64_t{device.worldOriginX} * fine, device.worldExtentX,
            static_cast<std::uint16_t>(device.vdcExtentX), std::int64_t{device.vdcOriginX} * fine};
}
inline ForwardAxis SGrafFineDeviceAxisY(const ElementTransform& device, int fine)
{
    return {std::int64_t{device.worldOriginY} * fine, device.worldExtentY,
            static_cast<std::uint16_t>(device.vdcExtentY), std::int64_t{device.vdcOriginY} * fine};
}
