#include "dsp/voice_engine.h"

#include "dsp/block_run.h"
#include "dsp/per_sample_path.h"
#include "dsp/staged_path.h"
#include "dsp/unit_range.h"

namespace {

// One ramped quantity: a ramp starts at the previous value whenever it differs from the current
// one (a value that is not a number always differs).
void setUpRamp(float previous, float current, double previousUsed, double currentUsed,
               std::int32_t sampleFrames, bool& ramps, double& running, double& step) {
    ramps = previous != current;
    running = ramps ? previousUsed : currentUsed;
    step = ramps && sampleFrames > 0 ? (currentUsed - previousUsed) / sampleFrames : 0.0;
}

BlockRun setUpBlock(bool stereo, VoiceEngineState& state, const DelayRingView& ring,
                    const VoiceParameters& p, std::int32_t sampleFrames) {
    // A saved position beyond a ring that has since shrunk counts as no saved state at all.
    if (!state.initialised || state.lastWritten + 1 >= ring.length) {
        state.lastWritten = ring.writePosition - 1;
        state.prevMix = p.mix;
        state.prevRate1 = p.rate1;
        state.prevRate2 = p.rate2;
        state.prevDepth = p.depth;
        state.initialised = true;
    }

    BlockRun run{};
    run.stereo = stereo;
    run.fourVoices = p.voices;
    run.sampleFrames = sampleFrames;
    run.crossfade = ring.writePosition - 1 != state.lastWritten;
    run.oldIndex = state.lastWritten + 1;

    // Every value is used only inside 0..1, whatever a host has stored: rates and depth decide
    // where the taps land, and Mix and Spread kept in range keep the output finite.
    setUpRamp(state.prevMix, p.mix, clampUnit(state.prevMix), clampUnit(p.mix), sampleFrames,
              run.mixRamps, run.mix, run.mixStep);
    setUpRamp(state.prevRate1, p.rate1, clampUnit(state.prevRate1), clampUnit(p.rate1),
              sampleFrames, run.rate1Ramps, run.rate1, run.rate1Step);
    setUpRamp(state.prevRate2, p.rate2, clampUnit(state.prevRate2), clampUnit(p.rate2),
              sampleFrames, run.rate2Ramps, run.rate2, run.rate2Step);
    setUpRamp(state.prevDepth, p.depth, clampUnit(state.prevDepth), clampUnit(p.depth),
              sampleFrames, run.depthRamps, run.depth, run.depthStep);

    run.inc1 = oscillatorIncrement(run.rate1, ring.length);
    run.inc2 = oscillatorIncrement(run.rate2, ring.length);
    run.depthScale = static_cast<double>(clampUnit(p.depth)) * kDepthScalePerDepth;
    run.spread = clampUnit(p.spread);
    run.phase1 = state.lfoPhase1;
    run.phase2 = state.lfoPhase2;
    return run;
}

void finishBlock(VoiceEngineState& state, const BlockRun& run, const DelayRingView& ring,
                 const VoiceParameters& p) {
    state.prevMix = p.mix;
    state.prevRate1 = p.rate1;
    state.prevRate2 = p.rate2;
    state.prevDepth = p.depth;
    state.lastWritten = ring.writePosition - 1;
    state.lfoPhase1 = run.phase1;
    state.lfoPhase2 = run.phase2;
}

#if defined(__x86_64__)
// The staged kernels exist on x86-64 only (dsp/CMakeLists.txt); elsewhere every path but the
// per-sample one is unavailable.
constexpr EnginePath kBaselinePath = EnginePath::Sse2;

// The compiler's own queries; GCC's and clang's runtimes also ask the system (XCR0) whether it saves
// and restores the AVX and AVX-512 registers, and report the features only then.
bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
#else
constexpr EnginePath kBaselinePath = EnginePath::PerSample;
#endif

}  // namespace

bool enginePathAvailable(EnginePath path) {
#if defined(__x86_64__)
    static const bool avx2 = cpuHasAvx2();
    static const bool avx512 = avx2 && cpuHasAvx512();
    if (path == EnginePath::Avx2) return avx2;
    if (path == EnginePath::Avx512) return avx512;
    return true;
#else
    return path == EnginePath::PerSample;
#endif
}

EnginePath bestEnginePath() {
    static const EnginePath best = enginePathAvailable(EnginePath::Avx512) ? EnginePath::Avx512
                                   : enginePathAvailable(EnginePath::Avx2) ? EnginePath::Avx2
                                                                           : kBaselinePath;
    return best;
}

const char* enginePathName(EnginePath path) {
    switch (path) {
        case EnginePath::PerSample: return "per_sample";
        case EnginePath::Sse2: return "sse2";
        case EnginePath::Avx2: return "avx2";
        case EnginePath::Avx512: return "avx512";
    }
    return "?";
}

void renderVoicesOn(EnginePath path, bool stereoInput, VoiceEngineState& state,
                    DelayRingView& ring, FadeTableView fade, const VoiceParameters& parameters,
                    const float* const* inputs, float* const* outputs, std::int32_t sampleFrames,
                    const VoiceSums* sums) {
    BlockRun run = setUpBlock(stereoInput, state, ring, parameters, sampleFrames);
    if (sampleFrames > 0) {
        if (!enginePathAvailable(path)) path = kBaselinePath;
        switch (path) {
            case EnginePath::PerSample:
                renderPerSample(run, ring, fade, inputs, outputs, 0, sampleFrames, sums);
                break;
#if defined(__x86_64__)
            case EnginePath::Sse2:
                renderStaged(run, ring, fade, inputs, outputs, runVoiceKernelSse2, sums);
                break;
            case EnginePath::Avx2:
                renderStaged(run, ring, fade, inputs, outputs, runVoiceKernelAvx2, sums);
                break;
            case EnginePath::Avx512:
                renderStaged(run, ring, fade, inputs, outputs, runVoiceKernelAvx512, sums);
                break;
#else
            default:
                break;
#endif
        }
    }
    finishBlock(state, run, ring, parameters);
}
