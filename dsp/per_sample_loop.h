// The per-sample loop, compiled in two files: per_sample_path.cpp for the plug-in's blocks and
// per_sample_sums.cpp with the copy of the voice sums that tests take. Each file holds only its
// own four forms of the loop, so the plug-in's are compiled exactly as they would be alone.
#pragma once

#include "dsp/block_run.h"
#include "dsp/quintic_interpolation.h"
#include "dsp/voice_arithmetic.h"
#include "dsp/voice_engine.h"

namespace {

// Where the two voices on one oscillator read.
struct VoiceTaps {
    TapIndices near;
    TapIndices far;
};

inline VoiceTaps voiceTaps(std::int32_t length, double base, double g, double depthScale) {
    return {splitTapPosition(length, nearVoicePosition(base, g, depthScale)),
            splitTapPosition(length, farVoicePosition(base, g, depthScale))};
}

// One sample at a time: the reference order, and the path for pieces where a later write of the
// block could land on a cell an earlier frame reads. Compiled once per input kind, voice count and
// copy of the sums (tests only) so the per-sample loop carries no test of any of them.
template <bool Stereo, bool FourVoices, bool KeepSums>
void renderPerSampleFor(BlockRun& blockRun, DelayRingView& ringView, FadeTableView fade,
                        const float* const* inputs, float* const* outputs, std::int32_t begin,
                        std::int32_t end, const VoiceSums* sums) {
    // Local copies stay in registers; the ring's float stores cannot disturb them.
    BlockRun run = blockRun;
    DelayRingView ring = ringView;
    const SpreadWeights w = spreadWeights(run.spread, Stereo);
    const std::int32_t length = ring.length;

    for (std::int32_t i = begin; i < end; ++i) {
        advanceControls(run, length, FourVoices);
        const float inL = inputs[0][i];
        const float inR = Stereo ? inputs[1][i] : 0.0f;
        writeFrame(run, ring, fade, i, inL, inR);
        const double base = ring.readPosition + 1;
        const auto [a, b] = voiceTaps(length, base, oscillatorShape(run.phase1), run.depthScale);
        // The sums take the voices in the order A, C, D, B.
        double left;
        double right;
        if constexpr (Stereo) {
            const auto [aL, aR] = readTapPair(a, ring.left, a, ring.right);
            startSums<true, true>(aL, aR, w.a, left, right);
            if constexpr (FourVoices) {
                const auto [c, d] =
                    voiceTaps(length, base, oscillatorShape(run.phase2), run.depthScale);
                const auto [cL, cR] = readTapPair(c, ring.left, c, ring.right);
                addToSums<true, true>(cL, cR, w.c, left, right);
                const auto [dL, dR] = readTapPair(d, ring.left, d, ring.right);
                addToSums<true, false>(dL, dR, w.d, left, right);
            }
            const auto [bL, bR] = readTapPair(b, ring.left, b, ring.right);
            addToSums<true, false>(bL, bR, w.b, left, right);
        } else {
            const auto [av, bv] = readTapPair(a, ring.left, b, ring.left);
            startSums<false, true>(av, 0.0, w.a, left, right);
            if constexpr (FourVoices) {
                const auto [c, d] =
                    voiceTaps(length, base, oscillatorShape(run.phase2), run.depthScale);
                const auto [cv, dv] = readTapPair(c, ring.left, d, ring.left);
                addToSums<false, true>(cv, 0.0, w.c, left, right);
                addToSums<false, false>(dv, 0.0, w.d, left, right);
            }
            addToSums<false, false>(bv, 0.0, w.b, left, right);
        }
        if constexpr (KeepSums) {
            sums->left[i] = left;
            sums->right[i] = right;
        }
        outputs[0][i] += run.mix * left;
        outputs[1][i] += run.mix * right;
        if (++ring.readPosition == length) ring.readPosition = 0;
    }
    blockRun = run;
    ringView = ring;
}

template <bool KeepSums>
void renderPerSampleKeeping(BlockRun& run, DelayRingView& ring, FadeTableView fade,
                            const float* const* inputs, float* const* outputs, std::int32_t begin,
                            std::int32_t end, const VoiceSums* sums) {
    if (run.stereo) {
        if (run.fourVoices) {
            renderPerSampleFor<true, true, KeepSums>(run, ring, fade, inputs, outputs, begin, end,
                                                     sums);
        } else {
            renderPerSampleFor<true, false, KeepSums>(run, ring, fade, inputs, outputs, begin, end,
                                                      sums);
        }
    } else if (run.fourVoices) {
        renderPerSampleFor<false, true, KeepSums>(run, ring, fade, inputs, outputs, begin, end,
                                                  sums);
    } else {
        renderPerSampleFor<false, false, KeepSums>(run, ring, fade, inputs, outputs, begin, end,
                                                   sums);
    }
}

}  // namespace

// Frames begin .. end - 1 with the copy of the voice sums (per_sample_sums.cpp).
void renderPerSampleWithSums(BlockRun& run, DelayRingView& ring, FadeTableView fade,
                             const float* const* inputs, float* const* outputs,
                             std::int32_t begin, std::int32_t end, const VoiceSums* sums);
