// The toolkit's plain value types: points, rectangles and colours in window pixels.
#pragma once

#include <algorithm>
#include <cstdint>

struct CPoint {
    std::int32_t h = 0;  // x, growing to the right
    std::int32_t v = 0;  // y, growing downwards

    constexpr CPoint() = default;
    constexpr CPoint(std::int32_t x, std::int32_t y) : h(x), v(y) {}
    constexpr void offset(std::int32_t dx, std::int32_t dy) { h += dx; v += dy; }
    constexpr bool operator==(const CPoint&) const = default;
};

// Right and bottom are exclusive: a rectangle from 27 to 63 is 36 pixels wide.
struct CRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr void offset(std::int32_t dx, std::int32_t dy) {
        left += dx; right += dx; top += dy; bottom += dy;
    }
    constexpr bool pointInside(const CPoint& p) const {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    constexpr CRect intersection(const CRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    constexpr bool intersects(const CRect& o) const { return !intersection(o).isEmpty(); }
    constexpr CRect united(const CRect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    constexpr bool operator==(const CRect&) const = default;
};

struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t unused = 0;

    constexpr bool operator==(const CColor&) const = default;

    // One 32-bit word, so a colour can live in a single atomic: 0x00RRGGBB, like the pixels.
    constexpr std::uint32_t packed() const {
        return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
    }
    static constexpr CColor fromPacked(std::uint32_t p) {
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p), 0};
    }
};

// Frame pixels are 0x00RRGGBB words, rows top to bottom.
using CPixel = std::uint32_t;
