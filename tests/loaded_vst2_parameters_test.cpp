// Parameters, programs and identity as a host sees them through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/plugin_host.h"

namespace {

// NaN and infinity probe how setters treat values no host slider produces.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Fills a host buffer with a marker so an untouched buffer can be recognised.
struct MarkedBuffer {
    // 128 bytes, far more than the 16 a parameter text may use, so any write past that limit lands
    // on marker bytes and shows.
    char bytes[128];
    MarkedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    // True only while every byte still holds '#'. Even a lone terminator written by the plug-in
    // counts as touched.
    bool untouched() const {
        for (char c : bytes) {
            if (c != '#') return false;
        }
        return true;
    }
};

}  // namespace

TEST(Parameters, TableAsTheHostSeesIt) {
    struct Row {
        const char* name;
        const char* label;
        const char* display;
        float value;
    };
    // Rows follow parameter index 0 to 8, and each display follows from its value. Delay 0.5 shows
    // 15 + 30 × 0.5 = 30 ms, Rate1 0.3 shows 0.25 + 9.75 × 0.3 = 3.175 Hz, and Spread shows the
    // value × 100.
    const Row rows[] = {
        {"Mix", "db", "0.250000", 0.25f},       {"Spread", "Spread", "50.00000", 0.5f},
        {"Delay", "ms", "30.00000", 0.5f},      {"Rate1", "Hz", "3.175000", 0.3f},
        {"Rate2", "Hz", "5.125000", 0.5f},      {"Depth", "ms", "14.00000", 0.5f},
        {"Bypass", "active", "no", 0.0f},       {"Voices", "voices", "4", 1.0f},
        {"StereoVoices", "c", "no", 0.0f},
    };
    PluginInstance plugin;
    for (VstInt32 i = 0; i < 9; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(plugin.text(effGetParamName, i), row.name) << i;
        EXPECT_EQ(plugin.text(effGetParamLabel, i), row.label) << i;
        EXPECT_EQ(plugin.text(effGetParamDisplay, i), row.display) << i;
        EXPECT_EQ(plugin.getParameter(i), row.value) << i;
    }
}

TEST(Parameters, DisplayTextsFollowTheValue) {
    struct Case {
        VstInt32 index;
        float value;
        const char* display;
    };
    // Displays are eight characters long. 0.7 shows 0.699999 because the float sits just under
    // 0.7, and -0.5 keeps its sign at the cost of a digit. Depth maps 1 to 28 ms, and Voices maps
    // 0 to 2.
    const Case cases[] = {
        {0, 0.7f, "0.699999"}, {1, 1.0f, "100.0000"}, {1, 0.0f, "0.000000"},
        {2, 1.0f, "45.00000"}, {2, 0.0f, "15.00000"}, {3, 1.0f, "10.00000"},
        {4, 0.0f, "0.250000"}, {5, 1.0f, "28.00000"}, {6, 1.0f, "yes"},
        {7, 0.0f, "2"},        {8, 1.0f, "yes"},      {0, -0.5f, "-0.50000"},
        {1, 2e6f, ""},  // too large for the eight-character form: shown empty
    };
    PluginInstance plugin;
    for (const Case& c : cases) {
        plugin.setParameter(c.index, c.value);
        EXPECT_EQ(plugin.text(effGetParamDisplay, c.index), c.display) << c.index << " " << c.value;
    }
}

TEST(Parameters, SwitchesAreOnAboveOneHalfAndReadBackAsZeroOrOne) {
    struct Case {
        float value;
        float readBack;
    };
    // A switch is on only when strictly above 0.5, so 0.5 itself reads 0. NaN reads 0 because
    // every comparison with it is false, and infinity reads 1.
    const Case cases[] = {{0.5f, 0.0f}, {0.51f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f},
                          {2.0f, 1.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}, {kInf, 1.0f}};
    PluginInstance plugin;
    // Indices 6, 7 and 8 are Bypass, Voices and StereoVoices, the three switches.
    for (VstInt32 index : {6, 7, 8}) {
        for (const Case& c : cases) {
            plugin.setParameter(index, c.value);
            EXPECT_EQ(plugin.getParameter(index), c.readBack) << index << " " << c.value;
        }
    }
}

TEST(Parameters, ContinuousValuesAreStoredUnchanged) {
    PluginInstance plugin;
    for (VstInt32 index = 0; index < 6; ++index) {
        // Indices 0 to 5 keep whatever is set, even negatives, 1e30 and infinity, with no clamping
        // when stored.
        for (float value : {0.0f, 0.123f, 1.0f, -3.0f, 1e30f, kInf}) {
            plugin.setParameter(index, value);
            EXPECT_EQ(plugin.getParameter(index), value) << index;
        }
        // NaN is checked with isnan because NaN never equals itself, so EXPECT_EQ would fail even
        // when it is stored.
        plugin.setParameter(index, kNaN);
        EXPECT_TRUE(std::isnan(plugin.getParameter(index))) << index;
    }
}

TEST(Parameters, DelayPlacesTheWritePositionInsideTheRing) {
    struct Case {
        float delay;
        std::int32_t write;
    };
    // Values outside 0..1 are clamped; not-a-number counts as 0.
    const Case cases[] = {{1.0f, 1984}, {0.0f, 661}, {0.5f, 1323}, {-1.0f, 661}, {7.0f, 1984},
                          {1e30f, 1984}, {kInf, 1984}, {-kInf, 661}, {kNaN, 661}};
    PluginInstance plugin;
    for (const Case& c : cases) {
        // Write is the delay in samples at 44100 Hz, 15 + 30 × d ms with the fraction dropped. So
        // 1 gives 45 ms = 1984.5 → 1984, and 0 gives 15 ms = 661.5 → 661.
        plugin.setParameter("Delay", c.delay);
        EXPECT_EQ(plugin.state().getWritePosition(), c.write) << c.delay;
    }
    // Near the ring's end the position wraps.
    plugin.setParameter("Delay", 0.5f);
    std::vector<float> in(44000, 0.0f), outL, outR;
    // 44000 samples of silence carry read to 44000. The next Delay of 1 puts write at 44000 +
    // 1984, which wraps to 1884 in the 44100 ring.
    plugin.processReplacing(in, in, outL, outR);
    plugin.setParameter("Delay", 1.0f);
    EXPECT_EQ(plugin.state().getWritePosition(), (44000 + 1984) % 44100);
    // The new rate resets read to 0 and rebuilds write from the kept Delay of 1: 45 ms × 48
    // samples per ms = 2160.
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(plugin.state().getWritePosition(), 2160);
}

TEST(Parameters, OutOfRangeIndicesStoreNothingAndLeaveBuffersAlone) {
    PluginInstance plugin;
    std::vector<float> before;
    for (VstInt32 i = 0; i < 9; ++i) before.push_back(plugin.getParameter(i));
    const std::int32_t write = plugin.state().getWritePosition();
    // -2147483647 - 1 spells the lowest int, because the literal 2147483648 does not fit an int
    // and negating it would give a wider type.
    for (VstInt32 index : {-1, 9, 16, 1 << 30, -2147483647 - 1}) {
        plugin.setParameter(index, 0.9f);
        // Reading an index outside 0..8 answers 0. The final comparison with the saved values
        // shows the setter stored nothing.
        EXPECT_EQ(plugin.getParameter(index), 0.0f) << index;
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            MarkedBuffer buffer;
            // A text getter given a bad index must not write even a terminator into the host's
            // buffer.
            plugin.dispatch(opcode, index, 0, buffer.bytes);
            EXPECT_TRUE(buffer.untouched()) << opcode << " " << index;
        }
    }
    for (VstInt32 program : {-1, 16, 1 << 30, -2147483647 - 1}) {
        MarkedBuffer name;
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, program, 0, name.bytes), 0) << program;
        EXPECT_TRUE(name.untouched());
        // The program number travels in value, not index. Out-of-range numbers leave the current
        // program at 0.
        plugin.dispatch(effSetProgram, 0, program);
        EXPECT_EQ(plugin.dispatch(effGetProgram), 0) << program;
    }
    for (VstInt32 i = 0; i < 9; ++i) EXPECT_EQ(plugin.getParameter(i), before[static_cast<size_t>(i)]);
    // An unchanged write position shows that no out-of-range set altered the delay.
    EXPECT_EQ(plugin.state().getWritePosition(), write);
}

TEST(Parameters, TextsFitTheirConventionalBuffers) {
    // Parameter texts stay within 16 bytes, program names within 24, strings within their sizes.
    PluginInstance plugin;
    plugin.setParameter("Spread", -9999999.0f);  // the longest numeric display
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        for (VstInt32 i = 0; i < 9; ++i) {
            MarkedBuffer buffer;
            plugin.dispatch(opcode, i, 0, buffer.bytes);
            // 15 characters plus the terminator fill 16 bytes. Every byte from 16 on must still
            // hold the marker, so nothing was written past that size.
            EXPECT_LE(std::strlen(buffer.bytes), 15u);
            for (std::size_t k = 16; k < sizeof buffer.bytes; ++k) ASSERT_EQ(buffer.bytes[k], '#');
        }
    }
}

TEST(Programs, SelectingAProgramAppliesItAndRemembersChanges) {
    PluginInstance plugin;
    plugin.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 3);
    // The current program's name shows as Init 4, while the stored name read by index is plain
    // Init. A stored Init is shown with the program number, index + 1.
    EXPECT_EQ(plugin.text(effGetProgramName), "Init 4");
    char indexed[32] = {};
    EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, 3, 0, indexed), 1);
    EXPECT_STREQ(indexed, "Init");

    // Changes made while program 3 is selected are kept for program 3. Switching to 0 brings back
    // its defaults (write 1323 for Delay 0.5), and returning to 3 restores them, with write 1984
    // for Delay 1.
    plugin.setParameter("Mix", 0.8f);
    plugin.setParameter("Voices", 0.0f);
    plugin.setParameter("StereoVoices", 1.0f);
    plugin.setParameter("Delay", 1.0f);
    plugin.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(plugin.getParameter("Mix"), 0.25f);
    EXPECT_EQ(plugin.getParameter("Voices"), 1.0f);
    EXPECT_EQ(plugin.getParameter("StereoVoices"), 0.0f);
    EXPECT_EQ(plugin.state().getWritePosition(), 1323);
    plugin.dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(plugin.getParameter("Mix"), 0.8f);
    EXPECT_EQ(plugin.getParameter("Voices"), 0.0f);
    EXPECT_EQ(plugin.getParameter("StereoVoices"), 1.0f);
    EXPECT_EQ(plugin.state().getWritePosition(), 1984);
}

TEST(Programs, ProgramChangeSwitchesBypassOffAndBypassIsNotStored) {
    PluginInstance plugin;
    // A program change sets Bypass to 0, and Bypass is not saved with the program. Program 5, left
    // with Bypass on, still comes back with it off.
    plugin.setParameter("Bypass", 1.0f);
    plugin.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin.getParameter("Bypass"), 0.0f);
    plugin.setParameter("Bypass", 1.0f);
    plugin.dispatch(effSetProgram, 0, 0);
    plugin.dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(plugin.getParameter("Bypass"), 0.0f);
}

TEST(Programs, NamesAreCutToTwentyThreeCharacters) {
    struct Case {
        const char* given;
        const char* stored;
    };
    // The long name is cut to its first 23 characters, ending at "than". An empty name stays empty
    // and is shown empty, not as Init 8.
    const Case cases[] = {
        {"Wide Shimmer", "Wide Shimmer"},
        {"A name much longer than the host allows", "A name much longer than"},
        {"Init", "Init"},
        {"", ""},
    };
    PluginInstance plugin;
    plugin.dispatch(effSetProgram, 0, 7);
    for (const Case& c : cases) {
        plugin.dispatch(effSetProgramName, 0, 0, const_cast<char*>(c.given));
        char indexed[64];
        // With '#' in every byte, the string check passes only if a terminator was written right
        // after the stored name.
        std::memset(indexed, '#', sizeof indexed);
        plugin.dispatch(effGetProgramNameIndexed, 7, 0, indexed);
        EXPECT_STREQ(indexed, c.stored);
        // Only a stored name equal to Init is shown with the number, here 7 + 1 = 8.
        const std::string shown = std::strcmp(c.stored, "Init") == 0 ? "Init 8" : c.stored;
        EXPECT_EQ(plugin.text(effGetProgramName), shown);
    }
    char indexed[32] = {};
    // Program 6 keeps its own Init name, so renaming program 7 leaves it alone.
    plugin.dispatch(effGetProgramNameIndexed, 6, 0, indexed);
    EXPECT_STREQ(indexed, "Init");
    // Program 15 is the last one, and its shown number is 16.
    plugin.dispatch(effSetProgram, 0, 15);
    EXPECT_EQ(plugin.text(effGetProgramName), "Init 16");
}

TEST(Identity, NamesVersionCategoryAndPins) {
    PluginInstance plugin;
    EXPECT_EQ(plugin.text(effGetEffectName), "PektChorus");
    EXPECT_EQ(plugin.text(effGetProductString), "PektChorus");
    EXPECT_EQ(plugin.text(effGetVendorString), "Brannel Audio");
    EXPECT_EQ(plugin.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(plugin.dispatch(effGetPlugCategory), 1);

    struct Pin {
        VstInt32 opcode;
        VstInt32 index;
        const char* label;
    };
    const Pin pins[] = {{effGetInputProperties, 0, "Main in 1"},
                        {effGetInputProperties, 1, "Main in 2"},
                        {effGetOutputProperties, 0, "Left out"},
                        {effGetOutputProperties, 1, "Main out"}};
    for (const Pin& pin : pins) {
        VstPinProperties properties;
        // 0x5a in every byte shows which fields the plug-in writes. Label and flags change, while
        // shortLabel and arrangementType keep the host's bytes.
        std::memset(&properties, 0x5a, sizeof properties);
        EXPECT_EQ(plugin.dispatch(pin.opcode, pin.index, 0, &properties), 1);
        EXPECT_STREQ(properties.label, pin.label);
        EXPECT_EQ(properties.flags, 3);
        EXPECT_EQ(properties.shortLabel[0], 0x5a);  // the host's values stay
        EXPECT_EQ(properties.arrangementType, 0x5a5a5a5a);
    }
    for (VstInt32 opcode : {effGetInputProperties, effGetOutputProperties}) {
        // For pin indices outside 0..1 the answer is 0 and not one byte of the record is written.
        for (VstInt32 index : {-1, 2, 1 << 30}) {
            VstPinProperties properties;
            std::memset(&properties, 0x5a, sizeof properties);
            EXPECT_EQ(plugin.dispatch(opcode, index, 0, &properties), 0);
            // The check runs byte by byte, so padding between fields is covered too.
            const auto* bytes = reinterpret_cast<const unsigned char*>(&properties);
            for (std::size_t k = 0; k < sizeof properties; ++k) ASSERT_EQ(bytes[k], 0x5a);
        }
    }
}
