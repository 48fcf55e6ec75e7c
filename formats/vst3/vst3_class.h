// What the factory, the module description (moduleinfo.json) and the tests say about the one
// class this module offers. The class id is fixed for good: hosts store it in their sessions.
#pragma once

#include <array>
#include <cstdint>

#include "formats/vst3/vst3_abi.h"

// The FUID's four 32-bit words, in the order they are written.
inline constexpr std::array<std::uint32_t, 4> kVst3ClassIdWords{0x71103CCF, 0xC4974A9F, 0x92820D32, 0xE0E88921};
inline constexpr vst3::Uid kVst3ClassId =
    vst3::makeUid(kVst3ClassIdWords[0], kVst3ClassIdWords[1], kVst3ClassIdWords[2], kVst3ClassIdWords[3]);

inline constexpr const char* kVst3SubCategories = "Fx|Modulation";
// The interface version the declarations follow, as the class information reports it.
inline constexpr const char* kVst3SdkVersion = "VST 3.7.0";
