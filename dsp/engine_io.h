// What the block driver hands a voice engine for one block.
#pragma once

#include <cstdint>

// The delay ring and its two positions. The engine advances both positions by the block length;
// the driver commits them afterwards.
struct DelayRingView {
    float* left;
    float* right;
    std::int32_t length;
    std::int32_t writePosition;
    std::int32_t readPosition;
};

// The raised-cosine crossfade table, indexed in proportion to the block.
struct FadeTableView {
    const float* entries;
    std::int32_t length;
};

// The parameter values one block uses, read once at its start (normalised, as stored).
struct VoiceParameters {
    float mix;
    float spread;
    float depth;
    float rate1;
    float rate2;
    bool voices;
};
