// A float's bits and back, through memcpy: the oldest compiler the release is built with has no
// std::bit_cast.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
