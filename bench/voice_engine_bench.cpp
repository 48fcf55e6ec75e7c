// Cost of a whole block (driver and voice engine) per stereo frame, for each engine path, stereo
// and mono input, two and four voices and several block sizes. "rt" is the realtime factor at
// 44100 Hz: seconds of audio rendered per second of processor time.
// "block" runs one block over and over, all of it hot in the caches; "stream" runs seconds of
// varied input at full Depth block after block, as a render does, which the wide paths find
// harder (every block reads new input and ring, the taps move over the whole depth).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chorus_effect.h"
#include "dsp/voice_engine.h"

namespace {

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == 1 ? 2400 : 0;  // audioMasterVersion
}

void prepare(ChorusEffect& effect, EnginePath path, bool stereo, bool fourVoices) {
    effect.setEnginePath(path);
    effect.setSampleRate(44100.0f);
    effect.resume();
    effect.setParameter(8, stereo ? 1.0f : 0.0f);
    effect.setParameter(7, fourVoices ? 1.0f : 0.0f);
    effect.setParameter(0, 0.5f);
}

// Nanoseconds per stereo frame and the realtime factor at 44100 Hz.
void reportPerFrame(benchmark::State& state, double processedFrames) {
    state.counters["ns/frame"] = benchmark::Counter(
        processedFrames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rt"] = benchmark::Counter(processedFrames / 44100.0, benchmark::Counter::kIsRate);
}

void wholeBlock(benchmark::State& state, EnginePath path, bool stereo, bool fourVoices,
                int frames) {
    ChorusEffect effect(quietHost);
    prepare(effect, path, stereo, fourVoices);

    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int i = 0; i < frames; ++i) {
        inL[i] = static_cast<float>(std::sin(i * 0.031) * 0.5);
        inR[i] = static_cast<float>(std::sin(i * 0.017) * 0.5);
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int warm = 0; warm < 50; ++warm) effect.processReplacing(in, out, frames);
    for (auto _ : state) {
        effect.processReplacing(in, out, frames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double processed = static_cast<double>(state.iterations()) * frames;
    reportPerFrame(state, processed);
}

void stream(benchmark::State& state, EnginePath path, bool stereo, bool fourVoices, int frames) {
    ChorusEffect effect(quietHost);
    prepare(effect, path, stereo, fourVoices);
    effect.setParameter(5, 1.0f);  // Depth

    // Four seconds: a chord whose notes swell and fade at different speeds, over quiet noise.
    const int length = 4 * 44100 / frames * frames;
    std::vector<float> inL(length), inR(length), outL(length), outR(length);
    std::uint32_t noise = 1;
    for (int i = 0; i < length; ++i) {
        double l = 0.0, r = 0.0;
        for (int note = 0; note < 4; ++note) {
            const double swell = 0.5 + 0.5 * std::sin(i * (0.00003 * (note + 1)));
            l += swell * std::sin(i * (0.021 + 0.0131 * note)) * 0.2;
            r += swell * std::sin(i * (0.017 + 0.0097 * note)) * 0.2;
        }
        noise = noise * 1664525u + 1013904223u;
        const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
        inL[i] = static_cast<float>(l + n);
        inR[i] = static_cast<float>(r - n);
    }
    for (auto _ : state) {
        for (int at = 0; at < length; at += frames) {
            float* in[2] = {inL.data() + at, inR.data() + at};
            float* out[2] = {outL.data() + at, outR.data() + at};
            effect.processReplacing(in, out, frames);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double processed = static_cast<double>(state.iterations()) * length;
    reportPerFrame(state, processed);
}

}  // namespace

int main(int argc, char** argv) {
    for (EnginePath path : {EnginePath::PerSample, EnginePath::Sse2, EnginePath::Avx2,
                            EnginePath::Avx512}) {
        if (!enginePathAvailable(path)) continue;
        for (bool stereo : {true, false}) {
            for (int voices : {2, 4}) {
                for (int frames : {64, 256, 1024}) {
                    const std::string name = std::string("block/") + enginePathName(path) + "/" +
                                             (stereo ? "stereo" : "mono") + "/voices:" +
                                             std::to_string(voices) + "/frames:" +
                                             std::to_string(frames);
                    benchmark::RegisterBenchmark(name.c_str(), wholeBlock, path, stereo,
                                                 voices == 4, frames);
                }
                const std::string name = std::string("stream/") + enginePathName(path) + "/" +
                                         (stereo ? "stereo" : "mono") + "/voices:" +
                                         std::to_string(voices) + "/frames:1024";
                benchmark::RegisterBenchmark(name.c_str(), stream, path, stereo, voices == 4, 1024);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
