#pragma once

#include <cstdint>

// What one voice engine keeps between its blocks. Each instance owns one record per engine.
struct VoiceEngineState {
    bool initialised = false;
    std::int32_t lastWritten = 0;  // ring index this engine wrote last (-1 after a wrap to 0)
    float prevMix = 0.0f;
    float prevRate1 = 0.0f;
    float prevRate2 = 0.0f;
    float prevDepth = 0.0f;
    double lfoPhase1 = 0.0;  // in [-1, 1)
    double lfoPhase2 = 0.0;
};
