// What a plug-in validator and real hosts do to the audio path: sample-rate changes between blocks,
// block sizes from 1 to 8192 in random order (also beyond the announced size), offline bounces in
// 8192-frame blocks, zero and negative frame counts, and silent, full-scale, denormal, NaN and
// infinite input. Every host buffer has guard zones that must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/guarded_buffer.h"
#include "tests/support/plugin_host.h"
#include "tests/support/validation.h"

using namespace validation;

namespace {

// Picks the entry point Session::block uses: processReplacing, the accumulating process, or
// processReplacing with one buffer serving as both input and output.
enum class Call { Replacing, Accumulating, InPlace };

// Drives one instance block by block with guarded host buffers and keeps the rendered signal.
class Session {
public:
    // The plug-in is held by reference and must outlive the session; the signal kind and seed pick
    // which deterministic input is fed, so a fixed seed gives the same input on every run.
    explicit Session(PluginInstance& p, Signal s = Signal::Noise, std::uint32_t seed = 1)
        : plugin(p), signal(s), signalSeed(seed) {}

    // Runs one block; returns false (with a test failure) if anything outside the buffers changed.
    bool block(std::int32_t frames, Call call = Call::Replacing) {
        // Zero and negative frame counts give empty host buffers, yet the raw count is still
        // passed to the plug-in, so a plug-in that writes anyway touches the guard zones.
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        // Output starts at 0.0f in every sample so the accumulating call, which adds onto what is
        // there, must produce the same values as processReplacing.
        GuardedStereo in(n), out(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            // Input is computed from the absolute stream position, not the index in the block, so
            // a frame gets the same sample however the stream is cut: after 7 frames, a block of 3
            // reads positions 7, 8 and 9.
            in.left[i] = signalSample(signal, position + static_cast<std::int64_t>(i), 0, signalSeed);
            in.right[i] = signalSample(signal, position + static_cast<std::int64_t>(i), 1, signalSeed);
        }
        AEffect* e = plugin.effect();
        if (call == Call::Replacing) {
            e->processReplacing(e, in.channels, out.channels, frames);
        } else if (call == Call::Accumulating) {
            // Added onto zeros, so the result compares with processReplacing exactly.
            e->process(e, in.channels, out.channels, frames);
        } else {
            // In-place mode copies the input into the output buffers first and then hands the
            // output pointers as both arguments.
            for (std::size_t i = 0; i < n; ++i) {
                out.left[i] = in.left[i];
                out.right[i] = in.right[i];
            }
            e->processReplacing(e, out.channels, out.channels, frames);
        }
        bool ok = true;
        if (!in.guardsIntact() || !out.guardsIntact()) {
            ADD_FAILURE() << "guard zone touched, block of " << frames;
            ok = false;
        }
        // The input must come back bit for bit unchanged; skipped in place, where overwriting the
        // shared buffer is the point.
        for (std::size_t i = 0; i < n && call != Call::InPlace; ++i) {
            if (!sameBits(in.left[i], signalSample(signal, position + static_cast<std::int64_t>(i), 0, signalSeed))) {
                ADD_FAILURE() << "input buffer written, block of " << frames;
                ok = false;
                break;
            }
        }
        // Each block's output is appended, so left and right hold the whole rendered stream in
        // order.
        for (std::size_t i = 0; i < n; ++i) {
            left.push_back(out.left[i]);
            right.push_back(out.right[i]);
        }
        // Position moves by the raw frame count, keeping the next block's input continuous with
        // this one.
        position += frames;
        return ok;
    }

    PluginInstance& plugin;
    Signal signal;
    std::uint32_t signalSeed;
    // Frames fed so far, which is where the next block's signal starts.
    std::int64_t position = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// One combination of the StereoVoices and Voices switches; configure turns each flag into 1.0 or
// 0.0.
struct Mode {
    bool stereo;
    bool voices;
};
// All four combinations, so each test runs mono and stereo with both voice counts.
const Mode kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Starts the instance at the given rate and announced block size, then sets every parameter by
// name; Delay 0.6 is the value the tests later pass to positionsConsistent.
void configure(PluginInstance& plugin, Mode mode, float sampleRate = 44100.0f, VstInt32 blockSize = 512) {
    plugin.start(sampleRate, blockSize);
    plugin.setParameter("Mix", 0.7f);
    plugin.setParameter("Spread", 0.3f);
    plugin.setParameter("Delay", 0.6f);
    plugin.setParameter("Rate1", 0.9f);
    plugin.setParameter("Rate2", 0.2f);
    plugin.setParameter("Depth", 1.0f);
    plugin.setParameter("Voices", mode.voices ? 1.0f : 0.0f);
    plugin.setParameter("StereoVoices", mode.stereo ? 1.0f : 0.0f);
}

// Equal sample for sample (0.0 and -0.0 count as equal: adding onto zeros turns one into the other).
bool sameSignal(const std::vector<float>& a, const std::vector<float>& b) {
    // Element-wise float equality after a length check, so any NaN in either signal makes the
    // vectors unequal.
    return a == b;
}

std::string describe(Mode m) {
    // Label for SCOPED_TRACE, e.g. {true, false} gives "stereo, 2 voices".
    return std::string(m.stereo ? "stereo" : "mono") + (m.voices ? ", 4 voices" : ", 2 voices");
}

}  // namespace

// With parameters held still, how a host cuts the stream into blocks must not change the sound.
TEST(ValidationAudio, BlockSizesFrom1To8192InRandomOrderGiveTheSameSignal) {
    // Sizes sit just below, on and above powers of two and the announced 512, up to 8192.
    const std::int32_t sizes[] = {1, 2, 3, 7, 31, 32, 64, 100, 511, 512, 513, 1000, 1023,
                                  1024, 1025, 2047, 2048, 3000, 4096, 4097, 8191, 8192};
    for (Mode mode : kModes) {
        SCOPED_TRACE(describe(mode));
        PluginInstance fixed, varied;
        configure(fixed, mode, 44100.0f, 512);
        configure(varied, mode, 44100.0f, 512);  // announces 512, then gets up to 8192
        // The reference is fed only 512-frame replacing blocks, the size both instances announce.
        Session reference(fixed), session(varied);
        // Fixed seed, so the shuffle and the call kinds repeat on every run.
        std::mt19937 rng(17);
        std::vector<std::int32_t> order(std::begin(sizes), std::end(sizes));
        for (int round = 0; round < 3; ++round) {
            std::shuffle(order.begin(), order.end(), rng);
            for (std::int32_t frames : order) {
                // Each block also picks replacing, accumulating or in-place at random.
                const Call call = static_cast<Call>(rng() % 3);
                ASSERT_TRUE(session.block(frames, call)) << frames;
            }
        }
        while (reference.position < session.position) reference.block(512);
        // Trims the reference's surplus so both signals cover the same frames.
        reference.left.resize(session.left.size());
        reference.right.resize(session.right.size());
        EXPECT_TRUE(sameSignal(reference.left, session.left));
        EXPECT_TRUE(sameSignal(reference.right, session.right));
        EXPECT_TRUE(allFinite(session.left.data(), session.left.size()));
        // 0.6 is the Delay value configure sets.
        EXPECT_TRUE(positionsConsistent(varied.state(), 0.6f));
    }
}

// Hosts bounce offline in 8192-frame blocks and announce it with effSetBlockSize.
TEST(ValidationAudio, OfflineBounceIn8192FrameBlocksMatchesRealtimeBlocks) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << describe(mode));
            PluginInstance realtime, offline;
            // The realtime instance announces 256 frames, the offline one 8192 to match its bounce
            // blocks.
            configure(realtime, mode, rate, 256);
            configure(offline, mode, rate, 8192);
            Session live(realtime, Signal::Sine, 2), bounce(offline, Signal::Sine, 2);
            // Whole blocks only: at 44100 Hz 132300 / 8192 gives 16 blocks or 131072 frames, at
            // 48000 Hz 17 blocks, at 96000 Hz 35.
            const int blocks = static_cast<int>(rate * 3 / 8192);  // about three seconds
            // Odd blocks use the accumulating call, even ones processReplacing.
            for (int b = 0; b < blocks; ++b) ASSERT_TRUE(bounce.block(8192, b % 2 ? Call::Accumulating : Call::Replacing));
            while (live.position < bounce.position) live.block(256);
            EXPECT_TRUE(sameSignal(live.left, bounce.left));
            EXPECT_TRUE(sameSignal(live.right, bounce.right));
            EXPECT_TRUE(positionsConsistent(offline.state(), 0.6f));
        }
    }
}

TEST(ValidationAudio, SampleRateChangesBetweenBlocksKeepEverythingInsideTheRing) {
    // Thirteen rates from 8000 to 384000 Hz, shuffled anew in each of the two rounds.
    std::vector<float> rates = {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f,
                                88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
    std::mt19937 rng(3);
    for (Mode mode : kModes) {
        SCOPED_TRACE(describe(mode));
        PluginInstance plugin;
        configure(plugin, mode);
        Session session(plugin, Signal::Noise);
        for (int round = 0; round < 2; ++round) {
            std::shuffle(rates.begin(), rates.end(), rng);
            for (float rate : rates) {
                // The proper order (switch off, change, switch on) and the careless one (change
                // between two blocks of a running effect) must both be safe.
                if (rng() % 2) plugin.dispatch(effMainsChanged, 0, 0);
                plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
                if (rng() % 2) plugin.dispatch(effMainsChanged, 0, 1);
                // The ring holds one second of audio at the new rate: 44100 Hz gives 44100
                // samples.
                EXPECT_EQ(plugin.state().getRingLength(), static_cast<std::int32_t>(rate));
                // 8192 frames exceed the 8000-sample ring at 8000 Hz, and the single frame tests
                // the smallest block right after the change.
                for (std::int32_t frames : {1, 512, 8192, 4096}) {
                    ASSERT_TRUE(session.block(frames, static_cast<Call>(rng() % 3))) << rate;
                    // Positions are checked after every block, not only at the end, so an
                    // inconsistency is caught at the rate and block that caused it.
                    ASSERT_TRUE(positionsConsistent(plugin.state(), 0.6f)) << rate;
                }
            }
        }
        EXPECT_TRUE(allFinite(session.left.data(), session.left.size()));
        EXPECT_TRUE(allFinite(session.right.data(), session.right.size()));
        // No state lost on the way.
        const float expected[] = {0.7f, 0.3f, 0.6f, 0.9f, 0.2f, 1.0f, 0.0f, mode.voices ? 1.0f : 0.0f,
                                  mode.stereo ? 1.0f : 0.0f};
        // Exact comparison: rate changes and mains switching must not rewrite stored parameter
        // values.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(plugin.getParameter(i), expected[i]) << i;
    }
}

TEST(ValidationAudio, ZeroNegativeAndMissingBuffersTouchNothing) {
    PluginInstance plugin;
    // Stereo with four voices.
    configure(plugin, {true, true});
    Session warmup(plugin);
    // 700 frames move the ring positions away from their start, so a stray step in the cases below
    // would show.
    warmup.block(700);
    const std::int32_t read = plugin.state().getReadPosition();
    const std::int32_t write = plugin.state().getWritePosition();

    // Output is prefilled with 3.0, so any sample that differs afterwards was written by a call
    // that should have done nothing.
    GuardedStereo in(64, 0.5f), out(64, 3.0f);
    float* noChannels[2] = {nullptr, nullptr};
    // Only the left pointer is real; used as the output array it gives the plug-in one valid and
    // one null channel.
    float* halfChannels[2] = {in.left.data(), nullptr};
    struct Case {
        const char* what;
        float** inputs;
        float** outputs;
        std::int32_t frames;
    };
    // Each case pairs one bad argument with otherwise valid 64-frame buffers.
    const Case cases[] = {
        {"negative frames", in.channels, out.channels, -1},
        {"very negative frames", in.channels, out.channels, -1024},
        {"INT_MIN frames", in.channels, out.channels, INT_MIN},
        {"null inputs", nullptr, out.channels, 64},
        {"null outputs", in.channels, nullptr, 64},
        {"null input channels", noChannels, out.channels, 64},
        {"one null output channel", in.channels, halfChannels, 64},
    };
    AEffect* e = plugin.effect();
    for (const Case& c : cases) {
        // Every case goes through both entry points, replacing first and accumulating second.
        for (auto processCall : {e->processReplacing, e->process}) {
            processCall(e, c.inputs, c.outputs, c.frames);
            EXPECT_TRUE(in.guardsIntact() && out.guardsIntact()) << c.what;
            // The first changed sample aborts the test, naming the case.
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 3.0f) << c.what;
                ASSERT_EQ(out.right[static_cast<std::size_t>(i)], 3.0f) << c.what;
            }
            // Ring positions must not move either: a rejected call counts as no block at all.
            EXPECT_EQ(plugin.state().getReadPosition(), read) << c.what;
            EXPECT_EQ(plugin.state().getWritePosition(), write) << c.what;
        }
    }
    // A zero-length block moves nothing and writes nothing either.
    e->processReplacing(e, in.channels, out.channels, 0);
    // The accumulating entry point with zero frames, held to the same expectations.
    e->process(e, in.channels, out.channels, 0);
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_EQ(out.left[0], 3.0f);
    EXPECT_EQ(plugin.state().getReadPosition(), read);
    EXPECT_EQ(plugin.state().getWritePosition(), write);
}

// Finite input gives finite output; after non-finite input the instance comes back to finite
// output by itself once the bad samples have left the ring (one ring length at most).
TEST(ValidationAudio, InputKindsFromSilenceToNaNAndInfinity) {
    // From silence and extreme finite levels to non-finite samples.
    const Signal kinds[] = {Signal::Silence, Signal::FullScaleSquare, Signal::FullScaleDc, Signal::Denormal,
                            Signal::Noise,   Signal::NaN,             Signal::PlusInf,     Signal::MinusInf,
                            Signal::Huge};
    for (Mode mode : kModes) {
        for (Signal kind : kinds) {
            SCOPED_TRACE(testing::Message() << describe(mode) << ", " << signalName(kind));
            PluginInstance plugin;
            configure(plugin, mode, 48000.0f);
            Session session(plugin, kind);
            // Odd and even sizes, a single frame included, each run once replacing and once
            // accumulating.
            for (std::int32_t frames : {512, 1, 4096, 333}) {
                ASSERT_TRUE(session.block(frames, Call::Replacing));
                ASSERT_TRUE(session.block(frames, Call::Accumulating));
                ASSERT_TRUE(positionsConsistent(plugin.state(), 0.6f));
            }
            // For kinds isAudio accepts, the whole rendered output must be finite and the recovery
            // check below is skipped.
            if (isAudio(kind)) {
                EXPECT_TRUE(allFinite(session.left.data(), session.left.size()));
                EXPECT_TRUE(allFinite(session.right.data(), session.right.size()));
                continue;
            }
            // Clean noise from here on; the bad samples already in the ring must age out.
            session.signal = Signal::Noise;
            // 48000 / 512 + 2 is 95 blocks or 48640 frames, more than the 48000-sample ring at
            // this rate, so every bad sample has been overwritten.
            for (int b = 0; b < 48000 / 512 + 2; ++b) ASSERT_TRUE(session.block(512));
            // Cleared so the check below sees only the one block rendered after recovery.
            session.left.clear();
            session.right.clear();
            session.block(512);
            EXPECT_TRUE(allFinite(session.left.data(), session.left.size())) << "no recovery";
            EXPECT_TRUE(allFinite(session.right.data(), session.right.size())) << "no recovery";
        }
    }
}

TEST(ValidationAudio, BlocksLongerThanTheRingAtTheLowestRate) {
    PluginInstance plugin;
    // At 8000 Hz the ring holds 8000 samples, so the sizes below straddle it and 16384 spans it
    // twice.
    configure(plugin, {true, true}, 8000.0f, 512);
    Session session(plugin, Signal::Sine);
    // Each size runs replacing then accumulating, with positions checked after each pair.
    for (std::int32_t frames : {8192, 8001, 8000, 7999, 16384, 8192}) {
        ASSERT_TRUE(session.block(frames, Call::Replacing)) << frames;
        ASSERT_TRUE(session.block(frames, Call::Accumulating)) << frames;
        ASSERT_TRUE(positionsConsistent(plugin.state(), 0.6f)) << frames;
    }
    EXPECT_TRUE(allFinite(session.left.data(), session.left.size()));
}
