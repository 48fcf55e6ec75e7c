// The two voice engines the block driver runs, and the choice of code path behind them, exposed
// for tests and benchmarks. Every path produces the same bits.
#pragma once

#include <cstdint>

#include "dsp/engine_io.h"
#include "dsp/voice_engine_state.h"

enum class EnginePath {
    PerSample,  // one sample at a time in the algorithm's order, two reads per two-double vector
    Sse2,       // staged blocks, four frames per pair of SSE2 registers (any x86-64; the staged
                //   paths exist on x86-64 only)
    Avx2,       // staged blocks, four frames per vector
    Avx512,     // staged blocks, eight frames per vector
};

// The fastest path this processor runs: what each instance runs unless a test or a benchmark sets
// another one on it.
EnginePath bestEnginePath();
bool enginePathAvailable(EnginePath path);
const char* enginePathName(EnginePath path);

// Optional copy of the double-precision voice sums (before Mix), one per frame and side, for tests.
// Each path is compiled with and without it, so the plug-in's blocks never test for it.
struct VoiceSums {
    double* left;
    double* right;
};

// The audio thread's stack: one block, from the driver down, takes at most 80 KB. The staged paths
// take about 62 KB (the kernel's working arrays about 48 KB, a piece's ramps and phases about 9 KB,
// the phases of a steady piece about 4 KB), the per-sample path under 2 KB; hosts' audio threads
// have far more. tests/dsp_engine_stack_test.cpp measures it.
//
// One block of the stereo-input engine (each input channel has its own ring channel; the voices
// read both) or of the mono-input engine (inputs[0] holds left + right; only the left ring channel
// is written and read), on the given path; an unavailable path runs as the baseline path.
void renderVoicesOn(EnginePath path, bool stereoInput, VoiceEngineState& state,
                    DelayRingView& ring, FadeTableView fade, const VoiceParameters& parameters,
                    const float* const* inputs, float* const* outputs, std::int32_t sampleFrames,
                    const VoiceSums* sums = nullptr);

