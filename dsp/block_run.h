// What one block of a voice engine carries from sample to sample, and the steps of one sample
// that the per-sample path and the staged path both take, in the same order.
#pragma once

#include <cstdint>

#include "dsp/engine_io.h"
#include "dsp/parameter_table.h"
#include "dsp/voice_arithmetic.h"

// What one block carries from sample to sample.
struct BlockRun {
    bool stereo;
    bool fourVoices;
    bool crossfade;
    std::int32_t oldIndex;  // where the previous block's writing continues during a crossfade
    std::int32_t sampleFrames;

    bool mixRamps, rate1Ramps, rate2Ramps, depthRamps;
    double mix, mixStep;
    double rate1, rate1Step;
    double rate2, rate2Step;
    double depth, depthStep;
    double inc1, inc2;
    double depthScale;
    double spread;
    double phase1, phase2;
};

// Rate1 and Rate2 run the oscillators in hertz; one full cycle is a phase step of 2.
inline double oscillatorIncrement(double rate, std::int32_t ringLength) {
    constexpr UnitScale hertz = parameterInfo(kRate1).unit;
    return 2.0 * (rate * hertz.factor + hertz.offset) / ringLength;
}
static_assert(parameterInfo(kRate1).unit.factor == parameterInfo(kRate2).unit.factor &&
              parameterInfo(kRate1).unit.offset == parameterInfo(kRate2).unit.offset);

// The oscillator shape swings from 0 to 2: at Depth 1 a voice's offset beyond the read position
// reaches the whole of Depth's scale, in samples.
constexpr double kDepthScalePerDepth = parameterInfo(kDepth).unit.factor / 2.0;

// The ramps and the oscillators of one frame, in their order. The second oscillator runs with four
// voices only. Static, as the arithmetic it uses is.
static inline void advanceControls(BlockRun& run, std::int32_t ringLength, bool fourVoices) {
    if (run.mixRamps) run.mix += run.mixStep;
    if (run.rate1Ramps) {
        run.rate1 += run.rate1Step;
        run.inc1 = oscillatorIncrement(run.rate1, ringLength);
    }
    if (run.depthRamps) {
        run.depth += run.depthStep;
        run.depthScale = run.depth * kDepthScalePerDepth;
    }
    run.phase1 = advancedPhase(run.phase1, run.inc1);
    if (fourVoices) {
        if (run.rate2Ramps) {
            run.rate2 += run.rate2Step;
            run.inc2 = oscillatorIncrement(run.rate2, ringLength);
        }
        run.phase2 = advancedPhase(run.phase2, run.inc2);
    }
}

// Stores one frame at the write position; during a crossfade the old stream fades out along the
// table while the new one fades in, both added onto cells the driver has cleared.
inline void writeFrame(BlockRun& run, DelayRingView& ring, FadeTableView fade, std::int32_t i,
                       float inL, float inR) {
    const std::int32_t w = ring.writePosition;
    if (run.crossfade) {
        const auto k = static_cast<std::int64_t>(i) * fade.length / run.sampleFrames;
        const float f = fade.entries[k];
        ring.left[run.oldIndex] += f * inL;
        if (run.stereo) ring.right[run.oldIndex] += f * inR;
        if (++run.oldIndex == ring.length) run.oldIndex = 0;
        ring.left[w] += (1.0f - f) * inL;
        if (run.stereo) ring.right[w] += (1.0f - f) * inR;
    } else {
        ring.left[w] = inL;
        if (run.stereo) ring.right[w] = inR;
    }
    if (++ring.writePosition == ring.length) ring.writePosition = 0;
}
