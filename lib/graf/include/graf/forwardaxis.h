// One axis of an element's forward transform prepared for the many points of a shape.
#pragma once

#include "graf/transform.h"

#include <cstdint>

/// One axis of SGrafForwardWideX / Y prepared for many points: the same values, exactly, with a
/// multiplication by a scaled reciprocal in place of a division per point. |(v - origin) x extent|
/// is below 2^48, and for such numerators floor(a / d) = floor(a x m / 2^(48 + l)) for any
/// l >= log2 d with m = floor(2^(48 + l) / d) + 1 (division by invariant integers). l is at least
/// 16, so that the quotient is a shift of the product's high word; a divisor of 1 divides nothing.
class ForwardAxis
{
public:
    ForwardAxis(std::int32_t worldOrigin, std::int32_t worldExtent, std::int16_t vdcExtent,
                std::int16_t vdcOrigin)
        : origin_(worldOrigin), scale_(static_cast<std::uint16_t>(vdcExtent)), vdcOrigin_(vdcOrigin),
          negative_(worldExtent < 0)
    {
        const std::uint64_t d = worldExtent == 0  ? 1
                                : worldExtent < 0 ? static_cast<std::uint64_t>(-std::int64_t{worldExtent})
                                                  : static_cast<std::uint64_t>(worldExtent);
        if (d == 1)
            return;
        int l = kLeastShift;
        while ((std::uint64_t{1} << l) < d)
            ++l;
        highShift_ = kNumeratorBits + l - 64;
        multiplier_ = static_cast<std::uint64_t>((Wide{1} << (kNumeratorBits + l)) / d) + 1;
    }

    std::int64_t operator()(std::int32_t v) const
    {
        const std::int64_t n = (std::int64_t{v} - origin_) * scale_;
        const auto a = static_cast<std::uint64_t>(n < 0 ? -n : n);
        const auto q = multiplier_ == 0
                           ? static_cast<std::int64_t>(a)
                           : static_cast<std::int64_t>(
                                 static_cast<std::uint64_t>((Wide{a} * multiplier_) >> 64) >> highShift_);
        return vdcOrigin_ + ((n < 0) != negative_ ? -q : q);
    }

private:
    __extension__ typedef unsigned __int128 Wide;
    static constexpr int kNumeratorBits = 48;
    static constexpr int kLeastShift = 64 - kNumeratorBits;

    std::int64_t origin_;
    std::int64_t scale_;
    std::int64_t vdcOrigin_;
    bool negative_; // the world extent is negative
    int highShift_ = 0;
    std::uint64_t multiplier_ = 0; // 0 for a divisor of 1
};

inline ForwardAxis SGrafForwardAxisX(const ElementTransform& e)
{
    return {e.worldOriginX, e.worldExtentX, e.vdcExtentX, e.vdcOriginX};
}
inline ForwardAxis SGrafForwardAxisY(const ElementTransform& e)
{
    return {e.worldOriginY, e.worldExtentY, e.vdcExtentY, e.vdcOriginY};
}
