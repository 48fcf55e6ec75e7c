// The state a CLAP host saves and loads through PektChorus.clap: round trips, streams that must
// be refused without a trace, and a load while the audio runs, which takes effect at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/saved_state_bytes.h"

namespace {

std::vector<double> allValues(const ClapInstance& instance) {
    std::vector<double> values;
    for (const ParameterInfo& row : kParameterTable) values.push_back(instance.value(row.name));
    return values;
}

}  // namespace

TEST(ClapState, RoundTripsInAnyPieces) {
    const std::vector<std::uint8_t> state = programFiveState();
    for (std::size_t piece : {1, 5, 48, 4096}) {
        ClapPlugin p;
        ASSERT_TRUE(p.instance.load(state, piece)) << piece;
        EXPECT_EQ(p.instance.save(), state) << piece;
        EXPECT_EQ(p.instance.value("Delay"), static_cast<double>(0.2f));
        EXPECT_EQ(p.instance.value("Bypass"), 1.0);
        EXPECT_EQ(p.instance.value("Voices"), 0.0);
        EXPECT_EQ(p.host.count("rescan 1"), 1u);  // the host reads the values again
    }
    // A saved instance's state brings a new one to the same values.
    ClapPlugin first;
    ClapEventList events;
    events.value(0, first.instance.paramId("Spread"), 0.123);
    events.value(0, first.instance.paramId("StereoVoices"), 1.0);
    first.instance.flush(&events, nullptr);
    ClapPlugin second;
    ASSERT_TRUE(second.instance.load(first.instance.save()));
    EXPECT_EQ(allValues(second.instance), allValues(first.instance));
}

TEST(ClapState, MalformedStreamsFailAndChangeNothing) {
    for (const MalformedState& c : malformedStates()) {
        ClapPlugin p;
        ClapEventList events;
        events.value(0, p.instance.paramId("Mix"), 0.9);
        p.instance.flush(&events, nullptr);
        const std::vector<double> before = allValues(p.instance);
        const std::vector<std::uint8_t> saved = p.instance.save();
        p.host.clearCalls();
        EXPECT_FALSE(p.instance.load(c.bytes, 16, c.failAt)) << c.what;
        EXPECT_EQ(allValues(p.instance), before) << c.what;
        EXPECT_EQ(p.instance.save(), saved) << c.what;
        EXPECT_TRUE(p.host.calls().empty()) << c.what;
    }
}

// Loaded while active, the state takes effect at once: a host that loads a session with its
// transport stopped may call no process for a long time, and its editor and parameter list must
// show the loaded values meanwhile. The next blocks run with them.
TEST(ClapState, LoadWhileActiveTakesEffectAtOnce) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance.activate(48000.0));
    float left[64] = {}, right[64] = {};
    float* channels[2] = {left, right};
    p.instance.process(channels, channels, 64);
    const std::vector<std::uint8_t> state = programFiveState();
    ASSERT_TRUE(p.instance.load(state));
    EXPECT_EQ(p.instance.value("Mix"), static_cast<double>(0.6f));
    EXPECT_EQ(p.host.count("rescan 1"), 1u);
    EXPECT_EQ(p.instance.save(), state);
    EXPECT_EQ(p.instance.process(channels, channels, 64), clap::kProcessContinue);
    EXPECT_EQ(p.instance.save(), state);
}

// Whatever values a host sends, through a block's events or a flush, the state saved afterwards
// loads again: a value outside 0..1 is clamped to the nearer end, one that is not a number
// changes nothing, and the switches keep their on/off rule.
TEST(ClapState, EveryStateSavedAfterAnyValueLoadsAgain) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* parameter;
        double sent;
        double expected;  // NaN: the value from before
    };
    const Case cases[] = {
        {"Mix", 1.5, 1.0},        {"Mix", -0.25, 0.0},   {"Delay", inf, 1.0},  {"Delay", -inf, 0.0},
        {"Depth", 1e300, 1.0},    {"Rate1", nan, nan},   {"Spread", -0.0, 0.0}, {"Rate2", 1.0000001, 1.0},
        {"Voices", 7.0, 1.0},     {"Voices", nan, 0.0},  {"Bypass", -inf, 0.0}, {"StereoVoices", inf, 1.0},
    };
    for (const bool throughFlush : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.parameter) + " " + std::to_string(c.sent) + (throughFlush ? " flush" : " process"));
            ClapPlugin p;
            const double before = p.instance.value(c.parameter);
            ClapEventList events;
            events.value(0, p.instance.paramId(c.parameter), c.sent);
            if (throughFlush) {
                p.instance.flush(&events, nullptr);
            } else {
                ASSERT_TRUE(p.instance.activate(44100.0, 64));
                std::vector<float> left(64, 0.0f), right(64, 0.0f);
                float* io[2] = {left.data(), right.data()};
                p.instance.process(io, io, 64, &events);
            }
            const double expected = std::isnan(c.expected) ? before : c.expected;
            EXPECT_EQ(p.instance.value(c.parameter), expected);
            const std::vector<std::uint8_t> saved = p.instance.save();
            ASSERT_FALSE(saved.empty());
            ClapPlugin reloaded;
            ASSERT_TRUE(reloaded.instance.load(saved));
            EXPECT_EQ(allValues(reloaded.instance), allValues(p.instance));
        }
    }
}
