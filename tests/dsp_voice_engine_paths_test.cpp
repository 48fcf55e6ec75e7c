// The interpolated read, and every code path of the voice engines against the plain model on the
// double-precision voice sums (float outputs can hide a difference in the last bits of a sum).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/chorus_effect.h"
#include "dsp/quintic_interpolation.h"
#include "dsp/voice_engine.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/reference_chorus.h"
#include "tests/support/test_random.h"

namespace {

TEST(InterpolateQuintic, KnownValues) {
    struct Case {
        float ym1, y0, y1, y2;
        double x, expected;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0.5, 0.5625},   {0, 1, 0, 0, 0.25, 0.8935546875},
        {0, 0, 1, 1, 0.5, 0.5},      {0, 0, 1, 1, 0.25, 0.185546875},
        {0, 1, 1, 0, 0.5, 1.125},    {1, 0, 1, 4, 0.5, 0.25},
        {1, 2, 3, 4, 0.0, 2.0},      {1, 2, 3, 4, 0.3, 2.3},
        {1, 2, 3, 4, 0.75, 2.75},    {1, 0, 1, 4, 0.25, 0.0625},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(interpolateQuintic(c.x, c.ym1, c.y0, c.y1, c.y2), c.expected)
            << c.ym1 << " " << c.y0 << " " << c.y1 << " " << c.y2 << " at " << c.x;
    }
}

TEST(InterpolateQuintic, EndsAreTheMiddleSamplesExactly) {
    const float samples[][4] = {{0.3f, -0.7f, 0.11f, 5.0f}, {-1e-3f, 2.5f, -2.5f, 1e4f}};
    for (const auto& s : samples) {
        EXPECT_EQ(interpolateQuintic(0.0, s[0], s[1], s[2], s[3]), double(s[1]));
        EXPECT_EQ(interpolateQuintic(1.0, s[0], s[1], s[2], s[3]), double(s[2]));
    }
}

TEST(ReadTap, WrapsIndicesAtTheRingEnd) {
    std::vector<float> ring(100);
    for (int i = 0; i < 100; ++i) ring[i] = float(i * i % 97) - 40.0f;
    struct Case {
        double position;
        std::int32_t indices[4];
        double fraction;
    };
    const Case cases[] = {
        {98.25, {97, 98, 99, 0}, 0.25},
        {99.5, {98, 99, 0, 1}, 0.5},
        {100.0, {99, 0, 1, 2}, 0.0},
        {101.75, {0, 1, 2, 3}, 0.75},
        {1.0, {0, 1, 2, 3}, 0.0},
        {128.0, {27, 28, 29, 30}, 0.0},
    };
    for (const Case& c : cases) {
        const TapIndices tap = splitTapPosition(100, c.position);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(tap.index[k], c.indices[k]) << c.position;
        EXPECT_EQ(tap.fraction, c.fraction) << c.position;
        const double expected = interpolateQuintic(c.fraction, ring[c.indices[0]], ring[c.indices[1]],
                                                   ring[c.indices[2]], ring[c.indices[3]]);
        EXPECT_EQ(readTap(ring.data(), 100, c.position), expected) << c.position;
    }
    EXPECT_EQ(readTap(ring.data(), 100, 100.0), double(ring[0]));
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Drives one engine path directly, block by block, next to the model's engine: same ring, same
// parameters, same write-position jumps. Every voice sum, output, ring cell and state must agree.
// The ring's channels sit between guard zones of signalling NaNs: a read outside the ring shows in
// the sums even where no sanitizer watches.
struct PathRun {
    PathRun(EnginePath p, int length, bool stereoInput) : path(p), ringLength(length), stereo(stereoInput) {}
    EnginePath path;
    int ringLength;
    bool stereo;

    std::vector<float> fade = reference::fadeTable(1024);
    reference::Ring model;
    reference::EngineState modelState;
    GuardedBuffer<float> left{static_cast<std::size_t>(ringLength)};
    GuardedBuffer<float> right{static_cast<std::size_t>(ringLength)};
    DelayRingView ring{};
    VoiceEngineState state;

    void setUp() { setUp(ringLength / 3, ringLength / 30 + 40); }

    // Read position, and the write position the given distance ahead of it; an empty ring and
    // new engine states, so one run can start over.
    void setUp(int readPosition, int distance) {
        model.length = ringLength;
        model.left.assign(ringLength, 0.0f);
        model.right.assign(ringLength, 0.0f);
        std::fill_n(left.data(), ringLength, 0.0f);
        std::fill_n(right.data(), ringLength, 0.0f);
        state = {};
        modelState = {};
        model.readPosition = readPosition;
        model.writePosition = (readPosition + distance) % ringLength;
        ring = {left.data(), right.data(), ringLength, model.writePosition, model.readPosition};
    }

    // Moves the write position as a Delay change or an engine switch would.
    void jump(int distance) {
        model.writePosition = (model.readPosition + distance) % ringLength;
        ring.writePosition = model.writePosition;
    }

    void block(const reference::Parameters& p, int frames, TestRandom& r) {
        std::vector<float> inL(frames), inR(frames);
        for (int i = 0; i < frames; ++i) {
            inL[i] = r.unit() - 0.5f;
            inR[i] = r.unit() - 0.5f;
        }
        std::vector<float> outL(frames), outR(frames);
        for (int i = 0; i < frames; ++i) outL[i] = outR[i] = 0.25f * inL[i];
        std::vector<float> expL = outL, expR = outR;
        reference::Sums expected{std::vector<double>(frames), std::vector<double>(frames)};
        std::vector<double> sumL(frames, -1.0), sumR(frames, -1.0);
        VoiceSums sums{sumL.data(), sumR.data()};

        const float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        const VoiceParameters parameters{p.mix, p.spread, p.depth, p.rate1, p.rate2, p.voices};
        renderVoicesOn(path, stereo, state, ring, FadeTableView{fade.data(), 1024}, parameters,
                       inputs, outputs, frames, &sums);
        reference::engine(stereo, modelState, model, fade, p, inL.data(), inR.data(), expL.data(),
                          expR.data(), frames, &expected);

        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(sameBits(sumL[i], expected.left[i]) && sameBits(sumR[i], expected.right[i]))
                << enginePathName(path) << " frame " << i << " of " << frames << ": " << sumL[i]
                << " " << sumR[i] << " expected " << expected.left[i] << " " << expected.right[i];
            ASSERT_TRUE(sameBits(outL[i], expL[i]) && sameBits(outR[i], expR[i])) << i;
        }
        ASSERT_EQ(ring.writePosition, model.writePosition);
        ASSERT_EQ(ring.readPosition, model.readPosition);
        ASSERT_EQ(state.lastWritten, modelState.lastWritten);
        ASSERT_EQ(state.lfoPhase1, modelState.phase1);
        ASSERT_EQ(state.lfoPhase2, modelState.phase2);
        // The driver's clearing behind the read position, on both sides.
        for (int k = 1; k <= frames && k <= ringLength; ++k) {
            const int cell = (ring.readPosition - k + ringLength) % ringLength;
            left[cell] = right[cell] = model.left[cell] = model.right[cell] = 0.0f;
        }
    }

    void checkRing() {
        for (int i = 0; i < ringLength; ++i) {
            ASSERT_TRUE(sameBits(left[i], model.left[i]) && sameBits(right[i], model.right[i]))
                << enginePathName(path) << " cell " << i;
        }
        ASSERT_TRUE(left.guardsIntact() && right.guardsIntact()) << enginePathName(path);
    }
};

std::vector<EnginePath> availablePaths() {
    std::vector<EnginePath> paths;
    for (EnginePath p :
         {EnginePath::PerSample, EnginePath::Sse2, EnginePath::Avx2, EnginePath::Avx512}) {
        if (enginePathAvailable(p)) paths.push_back(p);
    }
    return paths;
}

class EnginePaths : public ::testing::TestWithParam<EnginePath> {};

// Depth 0, 0.63 and 1 at the fastest rates, then random parameters, on rings of several lengths,
// with blocks of 1 to 2048 frames and write-position jumps near and far.
TEST_P(EnginePaths, VoiceSumsMatchTheModel) {
    for (int ringLength : {1000, 8000, 44100, 48000}) {
        for (bool stereo : {true, false}) {
            PathRun run(GetParam(), ringLength, stereo);
            run.setUp();
            TestRandom r(ringLength + stereo);
            reference::Parameters p;
            p.rate1 = p.rate2 = 1.0f;
            const int sizes[] = {1, 2, 3, 5, 7, 64, 255, 256, 257, 512, 1023, 1024, 2048};
            for (float depth : {0.0f, 0.63f, 1.0f, -1.0f}) {
                for (int b = 0; b < 24; ++b) {
                    if (depth < 0.0f) {
                        const int which = r.below(6);
                        const float v = r.below(5) == 0 ? float(r.below(2)) : r.unit();
                        if (which == 0) p.mix = v;
                        if (which == 1) p.spread = v;
                        if (which == 2) p.depth = v;
                        if (which == 3) p.rate1 = v;
                        if (which == 4) p.rate2 = v;
                        if (which == 5) p.voices = !p.voices;
                    } else {
                        p.depth = depth;
                        p.voices = b % 4 != 3;
                    }
                    if (b % 5 == 4) {
                        // Near the read position (cells the taps read), then at a usual delay.
                        run.jump(r.below(3) == 0 ? r.below(40) : 40 + r.below(ringLength / 20));
                    }
                    int frames = sizes[r.below(13)];
                    if (frames > ringLength) frames = ringLength;
                    run.block(p, frames, r);
                    if (HasFatalFailure()) return;
                }
            }
            run.checkRing();
        }
    }
}

// A Depth ramp down to 0 (or to a value below it, or not a number, both used as 0) can end a
// rounding step below 0, so the voices read a hair before the read position + 1. Where the read
// position is 0 then, the cell before it is the ring's last. Each ramp here ends on that frame: at
// ring lengths from the lowest sample rate to the highest, with the write position near (per-sample
// pieces on every path) and far (staged pieces) ahead, and in blocks of 257 frames whose last
// staged piece is that one frame.
TEST_P(EnginePaths, DepthRampEndingBelowZeroAtTheRingStart) {
    const float targets[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()};
    // Where a ramp from `from` down to 0 over `frames` frames ends, added up as the engines do.
    const auto rampEnd = [](float from, int frames) {
        double depth = from;
        const double step = (0.0 - depth) / frames;
        for (int i = 0; i < frames; ++i) depth += step;
        return depth;
    };
    int caseNumber = 0;
    for (int ringLength : {1000, 1500, 2000, 44100, 4000000}) {
        for (bool stereo : {true, false}) {
            PathRun run(GetParam(), ringLength, stereo);
            for (int distance : {20, 40 + ringLength / 40}) {
                for (int frames : {500, 257}) {
                    float from = 0.5f;
                    while (rampEnd(from, frames) >= 0.0 && from < 1.0f) from += 0.01f;
                    ASSERT_LT(rampEnd(from, frames), 0.0) << frames;
                    for (bool four : {true, false}) {
                        const float target = targets[caseNumber++ % 3];
                        SCOPED_TRACE(::testing::Message()
                                     << "ring " << ringLength << ", distance " << distance << ", "
                                     << frames << " frames, " << (stereo ? "stereo" : "mono")
                                     << ", voices " << (four ? 4 : 2) << ", Depth " << from
                                     << " to " << target);
                        // The ramp's last frame reads from read position 0.
                        constexpr int kFirst = 64;
                        run.setUp((2 * ringLength - frames + 1 - kFirst) % ringLength, distance);
                        TestRandom r(caseNumber);
                        reference::Parameters p;
                        p.voices = four;
                        p.depth = from;
                        run.block(p, kFirst, r);
                        p.depth = target;
                        run.block(p, frames, r);
                        ASSERT_EQ(run.ring.readPosition, 1);
                        run.checkRing();
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// The oscillators of steady blocks start next to the places where stepping several frames at
// once could differ from stepping one by one: a group ending exactly on the edge of a binade
// (from either side), the wrap at 1, zero, subnormal and tiny phases.
TEST_P(EnginePaths, OscillatorsMatchTheModelAtEveryBinadeEdge) {
    constexpr int kRing = 44100;
    for (float rate : {0.0f, 0.3f, 0.61f, 1.0f}) {
        const double inc = 2.0 * (static_cast<double>(rate) * 9.75 + 0.25) / kRing;
        // The step inside a binade: the increment rounded to the binade's unit.
        const auto step = [&](double inside) { return (inside + inc) - inside; };
        std::vector<double> starts = {-1.0, 0.0, -0.0, -1e-300, -4.9e-324, 1e-300,
                                      std::nextafter(1.0, 0.0), 1.0 - 3 * inc};
        for (double edge : {0.5, 0.25, 0.125, 1.0 / 1024}) {
            for (int groups : {1, 2, 4, 8}) {
                // Toward zero onto -edge, and up onto +edge (and onto 1).
                starts.push_back(-edge - groups * step(-1.5 * edge));
                starts.push_back(edge - groups * step(0.75 * edge));
                starts.push_back(2 * edge - groups * step(1.5 * edge));
            }
        }
        for (double start : starts) {
            PathRun run(GetParam(), kRing, true);
            run.setUp();
            run.state.lfoPhase1 = run.modelState.phase1 = start;
            run.state.lfoPhase2 = run.modelState.phase2 = -start;
            reference::Parameters p;
            p.rate1 = p.rate2 = rate;
            p.depth = 1.0f;
            p.voices = true;
            TestRandom r(7);
            for (int b = 0; b < 3; ++b) {
                run.block(p, 256, r);
                if (HasFatalFailure()) {
                    ADD_FAILURE() << "rate " << rate << " start " << start;
                    return;
                }
            }
        }
    }
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The path belongs to the instance: instances on different paths side by side, each keeping its
// own, render the same bits. A path the processor lacks runs as the baseline path.
TEST(EnginePathOfAnInstance, EachInstanceKeepsItsOwnAndAllRenderAlike) {
    std::vector<std::unique_ptr<ChorusEffect>> effects;
    for (EnginePath path :
         {EnginePath::PerSample, EnginePath::Sse2, EnginePath::Avx2, EnginePath::Avx512}) {
        effects.push_back(std::make_unique<ChorusEffect>(quietHost));
        effects.back()->setEnginePath(path);
    }
    ChorusEffect untouched(quietHost);
    EXPECT_EQ(untouched.getEnginePath(), bestEnginePath());
    EXPECT_EQ(effects[0]->getEnginePath(), EnginePath::PerSample);

    TestRandom r(5);
    constexpr int kFrames = 700;
    std::vector<float> inL(kFrames), inR(kFrames);
    std::vector<std::vector<float>> outs(2 * effects.size(), std::vector<float>(kFrames));
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < kFrames; ++i) {
            inL[i] = r.unit() - 0.5f;
            inR[i] = r.unit() - 0.5f;
        }
        const int index = r.below(9);
        const float value = r.unit();
        for (std::size_t e = 0; e < effects.size(); ++e) {
            effects[e]->setParameter(index, value);
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outs[2 * e].data(), outs[2 * e + 1].data()};
            effects[e]->processReplacing(in, out, kFrames);
        }
        for (std::size_t e = 1; e < effects.size(); ++e) {
            for (int i = 0; i < kFrames; ++i) {
                ASSERT_TRUE(sameBits(outs[2 * e][i], outs[0][i]) &&
                            sameBits(outs[2 * e + 1][i], outs[1][i]))
                    << enginePathName(effects[e]->getEnginePath()) << " block " << block
                    << " frame " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, EnginePaths, ::testing::ValuesIn(availablePaths()),
                         [](const auto& info) { return std::string(enginePathName(info.param)); });

}  // namespace
