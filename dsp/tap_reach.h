// How far beyond the read position the voices of one frame read the ring.
#pragma once

#include <cstdint>

#include "dsp/parameter_table.h"

// Largest offset of a voice beyond the read position + 1, in samples: Depth's unit at Depth 1.
constexpr std::int32_t kLargestVoiceOffset =
    static_cast<std::int32_t>(parameterInfo(kDepth).unit.factor);
static_assert(kLargestVoiceOffset == parameterInfo(kDepth).unit.factor);

// Farthest ring cell a voice tap reaches beyond the read position: one past it, plus the largest
// offset, plus the interpolator's two cells ahead.
constexpr std::int32_t kTapReach = 1 + kLargestVoiceOffset + 2;
