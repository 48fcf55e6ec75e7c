#include "dsp/staged_path.h"

#include "dsp/per_sample_path.h"
#include "dsp/tap_reach.h"

namespace {

// Staged pieces write their frames into the ring before any of them is read. That matches the
// per-sample order only if no frame's write lands on a cell an earlier frame of the piece reads:
// cells from 0 to kTapReach beyond the read position, measured from where each stream writes.
bool writesAheadOfReads(std::int32_t writeIndex, std::int32_t readPosition,
                        std::int32_t ringLength, std::int32_t frames) {
    if (frames <= 1) return true;
    std::int32_t distance = writeIndex - readPosition;
    if (distance < 0) distance += ringLength;
    return distance >= kTapReach && distance <= ringLength - frames;
}

// Ramps, writes and oscillators of a staged piece, in their per-sample order; the reads follow in
// the kernel. Local copies keep the running values in registers.
void stagePiece(BlockRun& blockRun, DelayRingView& ringView, FadeTableView fade,
                const float* const* inputs, std::int32_t begin, std::int32_t end, bool steady,
                double* mix, double* depthScale, double* phase1, double* phase2) {
    BlockRun run = blockRun;
    DelayRingView ring = ringView;
    const std::int32_t length = ring.length;
    const std::int32_t frames = end - begin;
    const float* inL = inputs[0] + begin;
    const float* inR = inputs[1] + begin;

    if (run.crossfade) {
        for (std::int32_t i = begin; i < end; ++i) {
            writeFrame(run, ring, fade, i, inputs[0][i], run.stereo ? inputs[1][i] : 0.0f);
        }
    } else {
        // Plain writes: at most two stretches, split where the write position wraps.
        std::int32_t done = 0;
        while (done < frames) {
            const std::int32_t w = ring.writePosition;
            const std::int32_t run1 = length - w < frames - done ? length - w : frames - done;
            for (std::int32_t k = 0; k < run1; ++k) ring.left[w + k] = inL[done + k];
            if (run.stereo) {
                for (std::int32_t k = 0; k < run1; ++k) ring.right[w + k] = inR[done + k];
            }
            done += run1;
            ring.writePosition = w + run1 == length ? 0 : w + run1;
        }
    }

    // The kernel forms the read positions from where they start.
    const std::int32_t r0 = ring.readPosition;
    ring.readPosition = r0 + frames >= length ? r0 + frames - length : r0 + frames;

    // Steady pieces leave the oscillators to the kernel.
    if (steady) {
        blockRun = run;
        ringView = ring;
        return;
    }
    for (std::int32_t j = 0; j < frames; ++j) {
        advanceControls(run, length, run.fourVoices);
        mix[j] = run.mix;
        depthScale[j] = run.depthScale;
        phase1[j] = run.phase1;
        phase2[j] = run.phase2;
    }
    blockRun = run;
    ringView = ring;
}

}  // namespace

void renderStaged(BlockRun& run, DelayRingView& ring, FadeTableView fade,
                  const float* const* inputs, float* const* outputs, KernelFunction kernel,
                  const VoiceSums* sums) {
    alignas(64) double mix[kKernelPiece];
    alignas(64) double depthScale[kKernelPiece];
    alignas(64) double phase1[kKernelPiece];
    alignas(64) double phase2[kKernelPiece];
    const std::int32_t length = ring.length;

    for (std::int32_t begin = 0; begin < run.sampleFrames;) {
        const std::int32_t frames =
            run.sampleFrames - begin < kKernelPiece ? run.sampleFrames - begin : kKernelPiece;
        const std::int32_t end = begin + frames;
        // The kernel stages the cells of one piece with a single wrap at the ring's end.
        const bool staged =
            length >= kKernelPiece + kTapReach + 1 &&
            writesAheadOfReads(ring.writePosition, ring.readPosition, length, frames) &&
            (!run.crossfade || writesAheadOfReads(run.oldIndex, ring.readPosition, length, frames));
        if (!staged) {
            renderPerSample(run, ring, fade, inputs, outputs, begin, end, sums);
            begin = end;
            continue;
        }

        const std::int32_t readStart = ring.readPosition;
        const bool steady = !run.mixRamps && !run.depthRamps && !run.rate1Ramps &&
                            !(run.fourVoices && run.rate2Ramps);
        stagePiece(run, ring, fade, inputs, begin, end, steady, mix, depthScale, phase1, phase2);
        double phases[2] = {run.phase1, run.phase2};

        const KernelPiece piece{
            .ringLeft = ring.left,
            .ringRight = run.stereo ? ring.right : nullptr,
            .ringLength = length,
            .readStart = readStart,
            .frames = frames,
            .mix = mix,
            .depthScale = depthScale,
            .phase1 = phase1,
            .phase2 = phase2,
            .steady = steady,
            .steadyMix = run.mix,
            .steadyDepthScale = run.depthScale,
            .inc1 = run.inc1,
            .inc2 = run.inc2,
            .phases = phases,
            .spread = run.spread,
            .fourVoices = run.fourVoices,
            .outLeft = outputs[0] + begin,
            .outRight = outputs[1] + begin,
            .sumLeft = sums ? sums->left + begin : nullptr,
            .sumRight = sums ? sums->right + begin : nullptr,
        };
        kernel(piece);
        if (steady) {
            run.phase1 = phases[0];
            run.phase2 = phases[1];
        }
        begin = end;
    }
}
