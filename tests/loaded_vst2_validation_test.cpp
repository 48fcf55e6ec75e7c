// What a plug-in validator throws at an instance through the dispatcher: many instances, every
// parameter and program with awkward values, program names of any length, and every opcode with
// out-of-range indices, values and null pointers. Audio-side checks live in
// loaded_vst2_validation_audio_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/guarded_buffer.h"
#include "tests/support/host_write_sizes.h"
#include "tests/support/plugin_host.h"
#include "tests/support/validation.h"

using namespace validation;

namespace {

// Index 6 onward behaves as an on/off switch in the parameter tests; 9 is the first out-of-range
// index.
constexpr int kNumParams = 9;
// Programs 0 to 15; 16 is the first out-of-range number.
constexpr int kProgramCount = 16;
// Frames per block in render.
constexpr int kBlock = 256;

// Renders `blocks` blocks of a signal through processReplacing with guarded buffers; fails the
// test if a guard zone or an input buffer is touched.
std::vector<float> render(PluginInstance& plugin, Signal signal, int blocks, std::uint32_t seed,
                          std::int64_t& position) {
    // Output is interleaved, left then right for each frame, so N blocks give N × 512 floats.
    std::vector<float> rendered;
    for (int b = 0; b < blocks; ++b) {
        // Output starts at 7.0 in every sample, so a sample the plug-in failed to write shows up
        // as 7.0 in the result.
        GuardedStereo in(kBlock), out(kBlock, 7.0f);
        for (int i = 0; i < kBlock; ++i) {
            // Input depends on the absolute position, so one call of N blocks and N calls of one
            // block feed the same samples.
            in.left[i] = signalSample(signal, position + i, 0, seed);
            in.right[i] = signalSample(signal, position + i, 1, seed);
        }
        plugin.effect()->processReplacing(plugin.effect(), in.channels, out.channels, kBlock);
        EXPECT_TRUE(in.guardsIntact() && out.guardsIntact());
        for (int i = 0; i < kBlock; ++i) {
            // The input buffer must come back unchanged bit for bit.
            EXPECT_TRUE(sameBits(in.left[i], signalSample(signal, position + i, 0, seed)));
            rendered.push_back(out.left[i]);
            rendered.push_back(out.right[i]);
        }
        // Advances the caller's position so the next call continues the signal.
        position += kBlock;
    }
    return rendered;
}

// Everything needed to rebuild one instance's state: the first six parameters by index, the two
// switches and the sample rate.
struct InstanceSetup {
    std::array<float, 6> values;  // Mix, Spread, Delay, Rate1, Rate2, Depth
    bool voices;
    bool stereo;
    float sampleRate;
};

InstanceSetup setupFor(int n) {
    // Seeded by n, so the same n yields the same setup on every call; the fifty-instance
    // comparison depends on rebuilding each instance identically.
    std::mt19937 rng(static_cast<std::uint32_t>(1000 + n));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f};
    // Voices on for even n, StereoVoices on for multiples of 3, rate cycling through four values:
    // n = 3 gives voices off, stereo on, 22050 Hz.
    return {{unit(rng), unit(rng), unit(rng), unit(rng), unit(rng), unit(rng)},
            n % 2 == 0,
            n % 3 == 0,
            rates[n % 4]};
}

void apply(PluginInstance& plugin, const InstanceSetup& setup) {
    // Started before any parameter is set, with the shared block size.
    plugin.start(setup.sampleRate, kBlock);
    // The six values go to indices 0 to 5 in order.
    for (int i = 0; i < 6; ++i) plugin.setParameter(i, setup.values[static_cast<std::size_t>(i)]);
    plugin.setParameter("Voices", setup.voices ? 1.0f : 0.0f);
    plugin.setParameter("StereoVoices", setup.stereo ? 1.0f : 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instances

TEST(ValidationInstances, FiftyInstancesInterleavedSoundAsEachDoesAlone) {
    // Fifty instances, each rendering twelve blocks.
    constexpr int kInstances = 50;
    constexpr int kBlocks = 12;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int n = 0; n < kInstances; ++n) {
        instances.push_back(std::make_unique<PluginInstance>());
        // A failed load stops the test before the instance is configured.
        ASSERT_TRUE(*instances.back());
        apply(*instances.back(), setupFor(n));
    }
    // Round robin, one block each, as a host with fifty tracks does.
    std::vector<std::vector<float>> together(kInstances);
    std::vector<std::int64_t> positions(kInstances, 0);
    for (int b = 0; b < kBlocks; ++b) {
        for (int n = 0; n < kInstances; ++n) {
            // Each instance gets its own seed n and its own position, so it sees the same input it
            // will see when rendered alone.
            const auto block = render(*instances[static_cast<std::size_t>(n)], Signal::Sine, 1,
                                      static_cast<std::uint32_t>(n), positions[static_cast<std::size_t>(n)]);
            auto& all = together[static_cast<std::size_t>(n)];
            all.insert(all.end(), block.begin(), block.end());
        }
    }
    // Every interleaved instance is destroyed first, so each reference below runs with no other
    // instance alive.
    instances.clear();
    for (int n = 0; n < kInstances; ++n) {
        PluginInstance alone;
        apply(alone, setupFor(n));
        std::int64_t position = 0;
        // Twelve blocks in one call follow the same positions as the twelve one-block calls.
        const auto reference = render(alone, Signal::Sine, kBlocks, static_cast<std::uint32_t>(n), position);
        ASSERT_EQ(reference.size(), together[static_cast<std::size_t>(n)].size());
        // Byte-for-byte comparison, stricter than float equality: -0.0 and 0.0 differ here.
        EXPECT_EQ(std::memcmp(reference.data(), together[static_cast<std::size_t>(n)].data(),
                              reference.size() * sizeof(float)),
                  0)
            << "instance " << n << " sounds different next to 49 others";
    }
}

TEST(ValidationInstances, OpenCloseCyclesWithAHostSessionEach) {
    // Each cycle does what a host does when it scans, then inserts, then removes the plug-in.
    for (int cycle = 0; cycle < 300; ++cycle) {
        // One fresh instance per cycle, destroyed at the end of the loop body.
        PluginInstance plugin;
        ASSERT_TRUE(plugin);
        plugin.dispatch(effOpen);
        // Two of three cycles process audio; the rest only open and close without it.
        if (cycle % 3 != 0) {
            // Block sizes cycle through 64, 128, 256, 512 and 1024, and rates alternate between
            // 48000 and 44100 Hz.
            plugin.start(cycle % 2 ? 48000.0f : 44100.0f, 64 << (cycle % 5));
            std::int64_t position = 0;
            render(plugin, Signal::Noise, 2, static_cast<std::uint32_t>(cycle), position);
            // Mains off before the editor part, as when a host removes the effect from a track.
            plugin.dispatch(effMainsChanged, 0, 0);
        }
        ERect* rect = nullptr;
        // The plug-in sets the rect pointer; the test does not read it.
        plugin.dispatch(effEditGetRect, 0, 0, &rect);
        // A null parent keeps the editor's frame in memory; some cycles close the instance with
        // the editor still open, as a crashing host session would.
        plugin.dispatch(effEditOpen, 0, 0, nullptr);
        plugin.dispatch(effEditIdle);
        // Every fourth cycle skips effEditClose, so close runs with the editor still open.
        if (cycle % 4 != 0) plugin.dispatch(effEditClose);
        plugin.close();
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters

TEST(ValidationParameters, EveryParameterTakesAwkwardValuesAndReadsThemBack) {
    PluginInstance plugin;
    plugin.start(44100.0f, kBlock);
    std::int64_t position = 0;
    for (int index = 0; index < kNumParams; ++index) {
        // Every awkward value is tried on every parameter, each followed by one rendered block.
        for (float value : awkwardValues()) {
            SCOPED_TRACE(testing::Message() << "parameter " << index << " value " << value);
            plugin.setParameter(index, value);
            const float back = plugin.getParameter(index);
            // Indices 0 to 5 keep any value bit for bit; 6 to 8 snap to 1.0 above 0.5 and 0.0
            // otherwise, so 0.5 itself reads 0.0 and NaN, which compares false, also reads 0.0.
            if (index < 6) {
                EXPECT_TRUE(sameBits(back, value)) << "read back " << back;  // stored unchanged
            } else {
                EXPECT_EQ(back, value > 0.5f ? 1.0f : 0.0f);
            }
            // Sixteen bytes of 'x' between guards; the display text must end inside them.
            GuardedBuffer<char> text(16, 'x');
            plugin.dispatch(effGetParamDisplay, index, 0, text.data());
            EXPECT_TRUE(text.guardsIntact());
            EXPECT_NE(std::find(text.data(), text.data() + 16, '\0'), text.data() + 16) << "not terminated";

            // The engine uses every value inside 0..1, so finite input stays finite output.
            const auto out = render(plugin, Signal::Noise, 1, 3, position);
            EXPECT_TRUE(allFinite(out.data(), out.size()));
            // Checked against the Delay value as stored now, which this loop changes when index is
            // 2.
            EXPECT_TRUE(positionsConsistent(plugin.state(), plugin.getParameter("Delay")));
        }
        // Back to a plain value; the first block after the reset goes unchecked, and the next two
        // must be finite.
        plugin.setParameter(index, 0.5f);
        render(plugin, Signal::Noise, 1, 3, position);
        const auto clean = render(plugin, Signal::Noise, 2, 3, position);
        EXPECT_TRUE(allFinite(clean.data(), clean.size())) << "parameter " << index;
    }
}

TEST(ValidationParameters, RandomValuesInRangeReadBackExactly) {
    PluginInstance plugin;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 2000; ++round) {
        // Cycles through all nine indices.
        const int index = round % kNumParams;
        const float value = unit(rng);
        plugin.setParameter(index, value);
        // Switch parameters read back as 1.0 or 0.0 around 0.5, the others exactly as set.
        const float expected = index < 6 ? value : (value > 0.5f ? 1.0f : 0.0f);
        ASSERT_TRUE(sameBits(plugin.getParameter(index), expected)) << index << " " << value;
    }
}

TEST(ValidationParameters, OutOfRangeIndicesChangeNothingAndWriteNothing) {
    PluginInstance plugin;
    // Started with its default rate and block size.
    plugin.start();
    std::array<float, kNumParams> before{};
    for (int i = 0; i < kNumParams; ++i) before[static_cast<std::size_t>(i)] = plugin.getParameter(i);
    const std::int32_t write = plugin.state().getWritePosition();
    // 9 is the first index past the last parameter; the others reach both int extremes.
    const VstInt32 indices[] = {INT_MIN, -100000, -1, 9, 10, 16, 255, 256, 65536, INT_MAX};
    for (VstInt32 index : indices) {
        // Writes with out-of-range indices must be ignored.
        for (float value : awkwardValues()) plugin.setParameter(index, value);
        // Reading an out-of-range index gives 0.0.
        EXPECT_EQ(plugin.getParameter(index), 0.0f) << index;
        // None of the text queries may write even a terminator for a bad index.
        for (VstInt32 opcode : {effGetParamLabel, effGetParamDisplay, effGetParamName}) {
            GuardedBuffer<char> text(64, 'x');
            plugin.dispatch(opcode, index, 0, text.data());
            EXPECT_TRUE(text.guardsIntact());
            EXPECT_TRUE(std::all_of(text.data(), text.data() + 64, [](char c) { return c == 'x'; }))
                << "opcode " << opcode << " index " << index << " wrote into the buffer";
        }
    }
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.getParameter(i), before[static_cast<std::size_t>(i)]);
    // Rejected parameter writes must not move the ring's write position.
    EXPECT_EQ(plugin.state().getWritePosition(), write);
}

TEST(ValidationParameters, TextsFitTheirBuffersForEveryValue) {
    PluginInstance plugin;
    for (int index = 0; index < kNumParams; ++index) {
        // Label and name do not depend on the value, so they are fetched once per index.
        for (VstInt32 opcode : {effGetParamLabel, effGetParamName}) {
            GuardedBuffer<char> text(16, 'x');
            plugin.dispatch(opcode, index, 0, text.data());
            EXPECT_TRUE(text.guardsIntact()) << opcode << " " << index;
        }
        for (float value : awkwardValues()) {
            plugin.setParameter(index, value);
            GuardedBuffer<char> text(16, 'x');
            plugin.dispatch(effGetParamDisplay, index, 0, text.data());
            EXPECT_TRUE(text.guardsIntact()) << index << " " << value;
            // The display text is at most 10 characters whatever the value.
            EXPECT_LE(std::strlen(text.data()), 10u) << index << " " << value;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Programs

TEST(ValidationPrograms, EveryProgramKeepsItsOwnSoundThroughSwitching) {
    PluginInstance plugin;
    plugin.start();
    // A distinct value per program and index, (program × 9 + index + 1) / 200: program 0 index 0
    // gives 0.005 and program 15 index 5 gives 141 / 200 = 0.705, all inside 0..1.
    auto valueFor = [](int program, int index) { return static_cast<float>(program * 9 + index + 1) / 200.0f; };
    for (int p = 0; p < kProgramCount; ++p) {
        // effSetProgram takes the program number in the value argument, not the index.
        plugin.dispatch(effSetProgram, 0, p);
        ASSERT_EQ(plugin.dispatch(effGetProgram), p);
        // Written while p is current, so they belong to program p.
        for (int i = 0; i < 6; ++i) plugin.setParameter(i, valueFor(p, i));
        plugin.setParameter("Voices", p % 2 ? 1.0f : 0.0f);
        plugin.setParameter("StereoVoices", p % 3 ? 1.0f : 0.0f);
        plugin.setParameter("Bypass", 1.0f);  // Bypass belongs to no program
    }
    std::mt19937 rng(5);
    std::int64_t position = 0;
    for (int round = 0; round < 64; ++round) {
        // Programs are revisited in random order.
        const int p = static_cast<int>(rng() % kProgramCount);
        plugin.dispatch(effSetProgram, 0, p);
        EXPECT_EQ(plugin.dispatch(effGetProgram), p);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(plugin.getParameter(i), valueFor(p, i)) << p << " " << i;
        // Though set to 1.0 in every program above, Bypass reads 0.0 after each switch.
        EXPECT_EQ(plugin.getParameter("Bypass"), 0.0f);
        EXPECT_EQ(plugin.getParameter("Voices"), p % 2 ? 1.0f : 0.0f);
        EXPECT_EQ(plugin.getParameter("StereoVoices"), p % 3 ? 1.0f : 0.0f);
        // Index 2 is Delay, so the ring positions must match the delay of the program just
        // selected.
        EXPECT_TRUE(positionsConsistent(plugin.state(), valueFor(p, 2)));
        render(plugin, Signal::Noise, 1, 4, position);
    }
}

TEST(ValidationPrograms, OutOfRangeProgramNumbersAreIgnored) {
    PluginInstance plugin;
    // A known program and Mix value to check against after each bad number.
    plugin.dispatch(effSetProgram, 0, 5);
    plugin.setParameter("Mix", 0.75f);
    // Negative, just past 15, and 64-bit values; 1 << 32 has zero low 32 bits, so a plug-in that
    // cut the value to 32 bits would switch to program 0.
    const VstIntPtr numbers[] = {-1, 16, 17, 1000, INT_MAX, static_cast<VstIntPtr>(INT_MAX) + 1,
                                 static_cast<VstIntPtr>(1) << 32, INTPTR_MAX, INTPTR_MIN, INT_MIN};
    for (VstIntPtr number : numbers) {
        plugin.dispatch(effSetProgram, 0, number);
        EXPECT_EQ(plugin.dispatch(effGetProgram), 5) << number;
        EXPECT_EQ(plugin.getParameter("Mix"), 0.75f) << number;
        // The indexed name query with a bad index must return 0 and leave all 24 bytes as 'x'.
        for (VstInt32 index : {-1, 16, INT_MAX, INT_MIN}) {
            GuardedBuffer<char> text(24, 'x');
            EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, index, number, text.data()), 0);
            EXPECT_TRUE(std::all_of(text.data(), text.data() + 24, [](char c) { return c == 'x'; }));
            EXPECT_TRUE(text.guardsIntact());
        }
    }
}

TEST(ValidationPrograms, NamesOfAnyLengthAreStoredCutTo23Characters) {
    // 23 characters is the longest name kept; longer names are cut to it.
    const std::string long23(23, 'a');
    struct Case {
        std::string name;
        std::string stored;
    };
    // Each case gives the name sent and the name expected back; an empty name stays empty.
    const Case cases[] = {
        {"", ""},
        {"A", "A"},
        {"%s%n%d%x %99999d", "%s%n%d%x %99999d"},  // passed through, never a format
        {long23, long23},
        {long23 + "b", long23},
        {std::string(1000, 'c'), std::string(23, 'c')},
        {std::string(100000, 'd'), std::string(23, 'd')},
        {"Init", "Init"},
        {"Init ", "Init "},
    };
    PluginInstance plugin;
    for (const Case& c : cases) {
        // Names go to the first, a middle and the last program.
        for (int p : {0, 7, 15}) {
            plugin.dispatch(effSetProgram, 0, p);
            std::vector<char> name(c.name.begin(), c.name.end());
            // Terminated copy, so the plug-in reads a C string of exactly the case's length.
            name.push_back('\0');
            // The name goes to whichever program effSetProgram made current.
            plugin.dispatch(effSetProgramName, 0, 0, name.data());

            GuardedBuffer<char> indexed(24, 'x');
            // The indexed query returns 1 for a valid program number.
            EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, p, 0, indexed.data()), 1);
            EXPECT_EQ(std::string(indexed.data()), c.stored) << "program " << p;
            EXPECT_TRUE(indexed.guardsIntact());

            GuardedBuffer<char> current(24, 'x');
            plugin.dispatch(effGetProgramName, 0, 0, current.data());
            // The current-program query shows the exact name "Init" with its number appended, so
            // program 7 reads "Init 8"; "Init " with a trailing space is returned as stored.
            const std::string expected = c.stored == "Init" ? "Init " + std::to_string(p + 1) : c.stored;
            EXPECT_EQ(std::string(current.data()), expected) << "program " << p;
            EXPECT_TRUE(current.guardsIntact());
        }
    }
}

TEST(ValidationPrograms, NameWithoutTerminatorIsReadNoFurtherThanItsBufferAllows) {
    // A careless host hands over exactly 24 bytes with no zero byte among them; under the address
    // sanitizer any read past the allocation is reported.
    PluginInstance plugin;
    // 23 bytes with a terminator at the end, then 24 bytes with none.
    for (std::size_t size : {std::size_t{23}, std::size_t{24}}) {
        std::vector<char> name(size, 'n');  // allocated at exactly this size
        // The 23-byte name is 22 'n' and a zero; the 24-byte one has no zero at all and must be
        // read no further than 23 characters.
        if (size == 23) name[22] = '\0';
        plugin.dispatch(effSetProgramName, 0, 0, name.data());
        // Zeroed, so whatever the plug-in writes reads as a terminated string.
        char stored[64] = {};
        plugin.dispatch(effGetProgramNameIndexed, 0, 0, stored);
        // 22 characters from the terminated name, 23 from the unterminated one.
        EXPECT_EQ(std::string(stored), std::string(size == 23 ? 22 : 23, 'n'));
    }
}

// ---------------------------------------------------------------------------------------------
// Every opcode

TEST(ValidationDispatcher, EveryOpcodeWithOutOfRangeArgumentsAndNullPointers) {
    // effClose ends the instance (its own tests). effEditOpen's pointer is a window of the host,
    // so it is only given a null parent here, which keeps the editor's frame in memory.
    std::vector<VstInt32> opcodes;
    // Opcodes -2 to 127 without effClose, then both int extremes.
    for (VstInt32 op = -2; op < 128; ++op) {
        if (op != effClose) opcodes.push_back(op);
    }
    opcodes.push_back(INT_MAX);
    opcodes.push_back(INT_MIN);
    // Indices around the parameter count 9 and program count 16, plus the extremes.
    const VstInt32 indices[] = {INT_MIN, -1, 0, 1, 2, 8, 9, 15, 16, 1024, INT_MAX};
    const VstIntPtr values[] = {INTPTR_MIN, INT_MIN, -1, 0, 1, 15, 16, 8192, INT_MAX, INTPTR_MAX};
    // Float options including non-finite ones, for the opt argument.
    const float opts[] = {0.0f, -1.0f, kNaN, kInf, 1e30f, 48000.0f};

    PluginInstance plugin;
    plugin.start();
    long calls = 0;
    for (VstInt32 opcode : opcodes) {
        for (VstInt32 index : indices) {
            for (VstIntPtr value : values) {
                for (float opt : opts) {
                    // Null pointer where a careless plug-in would write.
                    plugin.dispatch(opcode, index, value, nullptr, opt);
                    // effEditOpen gets no second call with a text buffer.
                    if (opcode == effEditOpen) {
                        ++calls;
                        continue;
                    }
                    // A buffer holding a terminated string, for opcodes that read or write text.
                    GuardedBuffer<char> buffer(512, 'x');
                    // Terminator in the last byte, so any opcode that reads the buffer as text
                    // stops inside it.
                    buffer[511] = '\0';
                    plugin.dispatch(opcode, index, value, buffer.data(), opt);
                    calls += 2;
                    ASSERT_TRUE(buffer.guardsIntact()) << "opcode " << opcode << " index " << index;
                    // writableBytes gives how many bytes this opcode may write; everything from
                    // there up to the terminator must still be 'x'.
                    const std::size_t allowed = writableBytes(opcode);
                    for (std::size_t i = allowed; i < 511; ++i) {
                        ASSERT_EQ(buffer[i], 'x') << "opcode " << opcode << " index " << index
                                                  << " wrote byte " << i;
                    }
                }
            }
            // Whatever the sweep did, the instance still processes safely.
            std::int64_t position = 0;
            // One block per opcode and index, restarting the signal at position 0 each time.
            render(plugin, Signal::Noise, 1, 2, position);
            ASSERT_TRUE(positionsConsistent(plugin.state(), plugin.getParameter("Delay"))) << "opcode " << opcode;
        }
    }
    // Dispatcher calls made, stored in the test report: two per combination, one for effEditOpen.
    RecordProperty("dispatcher_calls", std::to_string(calls));
}

TEST(ValidationDispatcher, QueriesLeaveTheStateAsItWas) {
    PluginInstance plugin;
    plugin.start(48000.0f);
    plugin.dispatch(effSetProgram, 0, 3);
    // Non-default program, Delay and Bypass, so a query that reset any of them would show.
    plugin.setParameter("Delay", 0.8f);
    plugin.setParameter("Bypass", 1.0f);
    std::int64_t position = 0;
    // Three blocks move the ring positions away from their start.
    render(plugin, Signal::Sine, 3, 1, position);
    // Parameters, program number and name, ring length and both ring positions, each as text so
    // the two vectors compare directly.
    auto snapshot = [&] {
        std::vector<std::string> facts;
        for (int i = 0; i < kNumParams; ++i) facts.push_back(std::to_string(plugin.getParameter(i)));
        facts.push_back(std::to_string(plugin.dispatch(effGetProgram)));
        facts.push_back(plugin.text(effGetProgramName));
        facts.push_back(std::to_string(plugin.state().getRingLength()));
        facts.push_back(std::to_string(plugin.state().getReadPosition()));
        facts.push_back(std::to_string(plugin.state().getWritePosition()));
        return facts;
    };
    const auto before = snapshot();
    // Getter and editor opcodes that a host may call at any time.
    const VstInt32 queries[] = {effGetProgram, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                                effGetParamName, effGetVu, effEditGetRect, effEditIdle, effEditClose,
                                effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties,
                                effGetPlugCategory, effGetEffectName, effGetVendorString,
                                effGetProductString, effGetVendorVersion, effCanDo, effGetVstVersion,
                                effEditKeyDown, effEditKeyUp};
    for (VstInt32 opcode : queries) {
        for (VstInt32 index : {-1, 0, 1, 8, 9, 15, 16}) {
            // An empty string in 512 bytes, then the same query with a null pointer.
            char buffer[512] = "";
            plugin.dispatch(opcode, index, 0, buffer);
            plugin.dispatch(opcode, index, 0, nullptr);
        }
    }
    // Every fact must match: queries may not change parameters, program or ring.
    EXPECT_EQ(snapshot(), before);
}
