// The block driver through the loaded plug-in: dry pass-through, bypass, ring clearing, the two
// process calls, aliased buffers and blocks the host should not send but may.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/plugin_host.h"

namespace {

// A host buffer with guard zones on both sides that must never be written.
class GuardedBuffer {
public:
    // Each guard zone holds this many floats, on each side of the usable frames.
    static constexpr std::size_t kGuard = 64;
    // Every guard cell starts at this value, so any other value found there means the plug-in
    // wrote outside the frames it was given.
    static constexpr float kCanary = -12345.678f;

    // The whole storage starts as canary, then only the usable middle is overwritten with `fill`;
    // for 16 frames that is 144 floats, with cells 64 to 79 usable.
    explicit GuardedBuffer(std::size_t frames, float fill = 0.0f)
        : storage(frames + 2 * kGuard, kCanary), frames(frames) {
        std::fill_n(data(), frames, fill);
    }
    float* data() { return storage.data() + kGuard; }
    float& operator[](std::size_t i) { return data()[i]; }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            // The first term checks the lower guard (cells 0 to 63). The second checks the upper
            // guard, which starts right after the frames; for 16 frames that is cells 80 to 143.
            if (storage[i] != kCanary || storage[kGuard + frames + i] != kCanary) return false;
        }
        return true;
    }

private:
    std::vector<float> storage;
    // Kept only so `guardsIntact` can find where the upper guard begins.
    std::size_t frames;
};

// The same seed always gives the same samples, uniform in [-0.5, 0.5). This lets two instances fed
// equal seeds be compared for exact equality.
std::vector<float> noise(std::size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> signal(frames);
    for (float& sample : signal) sample = uniform(random);
    return signal;
}

struct RingSnapshot {
    std::vector<float> left, right;
    std::int32_t read, write;
};

// The constructed vectors hold their own copies of both ring channels and both positions, so
// processing done later cannot change a snapshot already taken.
RingSnapshot snapshot(const ChorusEffect& effect) {
    const auto length = static_cast<std::size_t>(effect.getRingLength());
    return {std::vector<float>(effect.getRingChannel(0), effect.getRingChannel(0) + length),
            std::vector<float>(effect.getRingChannel(1), effect.getRingChannel(1) + length),
            effect.getReadPosition(), effect.getWritePosition()};
}

// Runs one block only to move the ring and its positions forward; the output is thrown away. The
// right channel uses `seed + 1` so the two channels differ.
void processFrames(PluginInstance& plugin, std::size_t frames, unsigned seed) {
    std::vector<float> inL = noise(frames, seed), inR = noise(frames, seed + 1), outL, outR;
    plugin.processReplacing(inL, inR, outL, outR);
}

}  // namespace

TEST(BlockDriver, ClearsExactlyTheCellsTheReadPositionPassed) {
    struct Case {
        std::int32_t framesBefore;  // brings the read position to where the block starts
        std::int32_t readAfter;
    };
    // Frames run from 43944 to 44200, wrapping to read position 100, so the first case's block
    // crosses the end of the ring. The second case, 744 to 1000, stays inside it.
    const Case cases[] = {{43944, 100}, {744, 1000}};
    for (const Case& c : cases) {
        PluginInstance plugin;
        plugin.start(44100.0f, 256);
        plugin.setParameter("StereoVoices", 1.0f);  // stereo engine: both ring channels carry signal
        processFrames(plugin, static_cast<std::size_t>(c.framesBefore), 1);
        const RingSnapshot before = snapshot(plugin.state());
        processFrames(plugin, 256, 2);
        const RingSnapshot after = snapshot(plugin.state());
        ASSERT_EQ(after.read, c.readAfter);

        const std::int32_t length = plugin.state().getRingLength();
        auto cleared = [&](std::int32_t cell) {
            // This is the span of 256 cells ending just before the new read position. The double
            // modulo keeps negative offsets in range: in the first case the span starts at -156,
            // so cell 43944 gives 44100 % 44100 = 0 (cleared), cell 99 gives 255 (cleared), and
            // cell 100 gives 256 (not cleared).
            return ((cell - (c.readAfter - 256)) % length + length) % length < 256;
        };
        auto written = [&](std::int32_t cell) {
            // These cells got the new block's input, so they may differ from the snapshot. A cell
            // in both spans is still required to be zero, because `cleared` is tested first.
            return ((cell - before.write) % length + length) % length < 256;
        };
        // Every cell in neither span must be bit-for-bit unchanged.
        for (std::int32_t cell = 0; cell < length; ++cell) {
            const auto i = static_cast<std::size_t>(cell);
            if (cleared(cell)) {
                ASSERT_EQ(after.left[i], 0.0f) << "cell " << cell;
                ASSERT_EQ(after.right[i], 0.0f) << "cell " << cell;
            } else if (!written(cell)) {
                ASSERT_EQ(after.left[i], before.left[i]) << "cell " << cell;
                ASSERT_EQ(after.right[i], before.right[i]) << "cell " << cell;
            }
        }
    }
}

TEST(BlockDriver, BypassPassesTheInputAndFreezesTheRing) {
    PluginInstance plugin;
    plugin.start();
    // This gives the ring content and moves the positions away from their start, so a frozen ring
    // is told apart from an empty one.
    processFrames(plugin, 5000, 3);
    plugin.setParameter("Bypass", 1.0f);
    const RingSnapshot before = snapshot(plugin.state());
    std::vector<float> inL = noise(777, 4), inR = noise(777, 5), outL, outR;
    // An odd length of 777 frames ensures a block of any size passes through unchanged.
    plugin.processReplacing(inL, inR, outL, outR);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inR);
    const RingSnapshot after = snapshot(plugin.state());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.read, before.read);
    EXPECT_EQ(after.write, before.write);
}

TEST(BlockDriver, MixZeroLeavesTheDrySignalWhileTheEngineRuns) {
    for (float stereo : {0.0f, 1.0f}) {
        PluginInstance plugin;
        plugin.start();
        plugin.setParameter("Mix", 0.0f);
        plugin.setParameter("StereoVoices", stereo);
        std::vector<float> inL = noise(3000, 6), inR = noise(3000, 7), outL, outR;
        plugin.processReplacing(inL, inR, outL, outR);
        EXPECT_EQ(outL, inL);
        EXPECT_EQ(outR, inR);
        // The output is exactly the dry input, yet the read position still moves from 0 to 3000,
        // so the engine ran on the block.
        EXPECT_EQ(plugin.state().getReadPosition(), 3000);
    }
}

TEST(BlockDriver, MonoEngineReceivesTheSumOfBothInputs) {
    PluginInstance plugin;
    plugin.start();
    const std::int32_t write = plugin.state().getWritePosition();
    std::vector<float> inL(16, 0.5f), inR(16, 0.25f), outL, outR;
    plugin.processReplacing(inL, inR, outL, outR);
    // The sum 0.5 + 0.25 is exact in float, so an exact comparison holds at the write position
    // taken before the block.
    EXPECT_EQ(plugin.state().getRingChannel(0)[write], 0.75f);
    EXPECT_EQ(plugin.state().getRingChannel(1)[write], 0.0f);  // the mono engine leaves it alone
}

TEST(BlockDriver, AccumulatingProcessAddsWhatReplacingStores) {
    for (float stereo : {0.0f, 1.0f}) {
        PluginInstance replacing, accumulating;
        // Both instances get the same settings and the same inputs. They differ only in the call
        // used, so their ring states stay in step.
        for (PluginInstance* p : {&replacing, &accumulating}) {
            p->start();
            p->setParameter("StereoVoices", stereo);
            p->setParameter("Mix", 0.8f);
        }
        for (unsigned block = 0; block < 20; ++block) {
            // Block sizes grow by 97, from 100 up to 1943. This lands blocks at many different
            // ring offsets.
            const std::size_t frames = 100 + 97 * block;
            std::vector<float> inL = noise(frames, block), inR = noise(frames, block + 100);
            std::vector<float> outL, outR;
            replacing.processReplacing(inL, inR, outL, outR);

            // The accumulators start from noise rather than zero, so storing instead of adding
            // would fail the comparison.
            std::vector<float> accL = noise(frames, block + 200), accR = noise(frames, block + 300);
            const std::vector<float> startL = accL, startR = accR;
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {accL.data(), accR.data()};
            accumulating.effect()->process(accumulating.effect(), in, out, static_cast<VstInt32>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                // This needs exactly one float addition of the replacing output onto the starting
                // value per sample.
                ASSERT_EQ(accL[i], startL[i] + outL[i]) << "block " << block << " frame " << i;
                ASSERT_EQ(accR[i], startR[i] + outR[i]) << "block " << block << " frame " << i;
            }
        }
    }
}

TEST(BlockDriver, AliasedBuffersGiveTheSameResultAsSeparateOnes) {
    // kShifted: both channels in one array, each output starting a few frames into its input, so
    // the buffers overlap without being the same.
    enum Aliasing { kSame, kCrossed, kShifted };
    constexpr std::size_t kFrames = 512, kShift = 3;
    for (float stereo : {1.0f, 0.0f}) {
        for (Aliasing aliasing : {kSame, kCrossed, kShifted}) {
            PluginInstance separate, aliased;
            for (PluginInstance* p : {&separate, &aliased}) {
                p->start();
                p->setParameter("StereoVoices", stereo);
                p->setParameter("Mix", 1.0f);
            }
            for (unsigned block = 0; block < 10; ++block) {
                std::vector<float> inL = noise(kFrames, block), inR = noise(kFrames, block + 50);
                std::vector<float> outL, outR;
                separate.processReplacing(inL, inR, outL, outR);

                // The inputs are copied because in-place processing overwrites `a` and `b`.
                // `shared` holds 2 × 515 = 1030 floats for the shifted layout.
                std::vector<float> a = inL, b = inR, shared(2 * (kFrames + kShift));
                float* in[2] = {a.data(), b.data()};
                float* out[2] = {a.data(), b.data()};
                if (aliasing == kCrossed) {
                    // The host's left input buffer is its right output buffer and vice versa.
                    out[0] = b.data();
                    out[1] = a.data();
                } else if (aliasing == kShifted) {
                    // Here `in[0]` covers cells 3 to 514 and `in[1]` covers 518 to 1029. `out[0]`
                    // covers 0 to 511 and `out[1]` covers 515 to 1026. Each output therefore
                    // overlaps its own input's first 509 frames, but not the other channel.
                    in[0] = shared.data() + kShift;
                    in[1] = shared.data() + kFrames + 2 * kShift;
                    std::copy(inL.begin(), inL.end(), in[0]);
                    std::copy(inR.begin(), inR.end(), in[1]);
                    out[0] = in[0] - kShift;
                    out[1] = in[1] - kShift;
                }
                // The result must match what the separate instance produced from the same input
                // history.
                aliased.effect()->processReplacing(aliased.effect(), in, out, kFrames);
                EXPECT_EQ(std::vector<float>(out[0], out[0] + kFrames), outL)
                    << aliasing << " stereo " << stereo;
                EXPECT_EQ(std::vector<float>(out[1], out[1] + kFrames), outR)
                    << aliasing << " stereo " << stereo;
            }
        }
    }
}

TEST(BlockDriver, LongBlocksStayInsideTheBuffersAndMatchShorterOnes) {
    // Every size is above the 512-frame block size given to `start`. The last two also pass the
    // 44100-frame mark at which the read position wraps.
    for (std::size_t frames : {4096u, 8192u, 44100u, 100000u}) {
        PluginInstance whole, pieces;
        for (PluginInstance* p : {&whole, &pieces}) {
            p->start(44100.0f, 512);
            p->setParameter("StereoVoices", 1.0f);
        }
        const std::vector<float> inL = noise(frames, 8), inR = noise(frames, 9);
        GuardedBuffer outL(frames), outR(frames);
        std::vector<float> a = inL, b = inR;
        float* in[2] = {a.data(), b.data()};
        float* out[2] = {outL.data(), outR.data()};
        // The whole input goes in one call, into guarded outputs that reveal any write past
        // `frames`.
        whole.effect()->processReplacing(whole.effect(), in, out, static_cast<VstInt32>(frames));
        EXPECT_TRUE(outL.guardsIntact()) << frames;
        EXPECT_TRUE(outR.guardsIntact()) << frames;

        std::vector<float> refL(frames), refR(frames);
        // The same input goes in 1024-frame pieces; for 100000 frames that is 97 full pieces and a
        // last one of 672.
        for (std::size_t done = 0; done < frames; done += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, frames - done);
            float* pin[2] = {a.data() + done, b.data() + done};
            float* pout[2] = {refL.data() + done, refR.data() + done};
            pieces.effect()->processReplacing(pieces.effect(), pin, pout, static_cast<VstInt32>(n));
        }
        for (std::size_t i = 0; i < frames; ++i) {
            ASSERT_EQ(outL[i], refL[i]) << frames << " frame " << i;
            ASSERT_EQ(outR[i], refR[i]) << frames << " frame " << i;
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
        }
        // The read position wraps at 44100, so 100000 frames leave it at 11700, while 4096 frames
        // leave it at 4096.
        EXPECT_EQ(whole.state().getReadPosition(), static_cast<std::int32_t>(frames % 44100));
    }
}

TEST(BlockDriver, EmptyAndNegativeBlocksTouchNothing) {
    // The last value is the most negative 32-bit int, written as -2147483647 - 1 because
    // 2147483648 does not fit in an int literal.
    for (VstInt32 frames : {0, -1, -1024, -2147483647 - 1}) {
        PluginInstance plugin;
        plugin.start();
        processFrames(plugin, 1500, 10);
        const RingSnapshot before = snapshot(plugin.state());
        // The outputs are prefilled with 7.0, so any write by either call shows.
        GuardedBuffer inL(16, 0.5f), inR(16, 0.5f), outL(16, 7.0f), outR(16, 7.0f);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin.effect()->processReplacing(plugin.effect(), in, out, frames);
        // Both the replacing and the accumulating call get the same empty or negative count.
        plugin.effect()->process(plugin.effect(), in, out, frames);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(outL[i], 7.0f);
            EXPECT_EQ(outR[i], 7.0f);
        }
        EXPECT_TRUE(outL.guardsIntact() && outR.guardsIntact());
        const RingSnapshot after = snapshot(plugin.state());
        EXPECT_EQ(after.left, before.left) << frames;
        EXPECT_EQ(after.right, before.right) << frames;
        EXPECT_EQ(after.read, before.read) << frames;
        EXPECT_EQ(after.write, before.write) << frames;
    }
}
