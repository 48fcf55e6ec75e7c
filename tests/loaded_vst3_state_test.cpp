// The state a VST 3 host saves and loads through PektChorus.vst3: round trips in any pieces, the
// controller brought in line by setComponentState, Bypass kept, streams that must be refused
// without a trace, and a load while the audio runs, which takes effect at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/saved_state_bytes.h"
#include "tests/support/vst3_fixture.h"

using namespace vst3_test;

namespace {

std::vector<double> allValues(const Instance& instance) {
    std::vector<double> values;
    for (const ::ParameterInfo& row : kParameterTable) values.push_back(instance.value(row.name));
    return values;
}

}  // namespace

TEST(Vst3State, RoundTripsInAnyPieces) {
    const std::vector<std::uint8_t> state = programFiveState();
    for (std::size_t piece : {1, 5, 48, 4096}) {
        Vst3Plugin p;
        ASSERT_EQ(p.instance.load(state, piece), kResultOk) << piece;
        EXPECT_EQ(p.instance.save(), state) << piece;
        EXPECT_EQ(p.instance.value("Delay"), static_cast<double>(0.2f));
        EXPECT_EQ(p.instance.value("Voices"), 0.0);
    }
    // A host stream that takes the written state a few bytes at a time gets all of it.
    Vst3Plugin p;
    ASSERT_EQ(p.instance.load(state), kResultOk);
    MemoryStream small;
    small.piece = 7;
    ASSERT_EQ(p.instance.component->getState(&small), kResultOk);
    EXPECT_EQ(small.bytes, state);

    // A saved instance's state brings a new one to the same values, through the component and,
    // as hosts then call it, the controller's setComponentState.
    Vst3Plugin first;
    first.instance.controller->setParamNormalized(first.instance.id("Spread"), 0.123);
    first.instance.controller->setParamNormalized(first.instance.id("StereoVoices"), 1.0);
    Vst3Plugin second;
    const std::vector<std::uint8_t> saved = first.instance.save();
    ASSERT_EQ(second.instance.load(saved), kResultOk);
    MemoryStream again(saved);
    ASSERT_EQ(second.instance.controller->setComponentState(&again), kResultOk);
    EXPECT_EQ(allValues(second.instance), allValues(first.instance));

    // The controller's own state holds nothing, and any stream of it is taken without change.
    MemoryStream controllerState;
    EXPECT_EQ(first.instance.controller->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes.empty());
    MemoryStream other(state);
    EXPECT_EQ(first.instance.controller->setState(&other), kResultOk);
    EXPECT_EQ(allValues(second.instance), allValues(first.instance));
}

// Bypass is a parameter like the others: saved, loaded, and the loaded instance passes the input.
TEST(Vst3State, BypassPersistsAcrossSaveAndLoad) {
    Vst3Plugin first;
    ASSERT_EQ(first.instance.controller->setParamNormalized(first.instance.id("Bypass"), 1.0), kResultOk);
    Vst3Plugin second;
    ASSERT_EQ(second.instance.load(first.instance.save()), kResultOk);
    EXPECT_EQ(second.instance.value("Bypass"), 1.0);
    ASSERT_TRUE(second.instance.start(44100.0));
    std::vector<float> left(4000), right(4000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(i % 97) / 97.0f;
        right[i] = -left[i];
    }
    std::vector<float> outLeft(4000), outRight(4000);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    ASSERT_EQ(second.instance.process(in, out, 4000), kResultOk);
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}

TEST(Vst3State, MalformedStreamsAreRefusedAndChangeNothing) {
    for (const MalformedState& c : malformedStates()) {
        Vst3Plugin p;
        p.instance.controller->setParamNormalized(p.instance.id("Mix"), 0.9);
        const std::vector<double> before = allValues(p.instance);
        const std::vector<std::uint8_t> saved = p.instance.save();
        EXPECT_NE(p.instance.load(c.bytes, 16, c.failAt), kResultOk) << c.what;
        MemoryStream stream(c.bytes);
        stream.failAt = c.failAt;
        stream.piece = 16;
        EXPECT_NE(p.instance.controller->setComponentState(&stream), kResultOk) << c.what;
        EXPECT_EQ(allValues(p.instance), before) << c.what;
        EXPECT_EQ(p.instance.save(), saved) << c.what;
    }
    // No stream at all.
    Vst3Plugin p;
    EXPECT_NE(p.instance.component->setState(nullptr), kResultOk);
    EXPECT_NE(p.instance.component->getState(nullptr), kResultOk);
    // A stream that fails while the state is written: a failure, not a partial success.
    MemoryStream failing;
    failing.failAt = 20;
    failing.piece = 8;
    EXPECT_NE(p.instance.component->getState(&failing), kResultOk);
}

// Loaded while active, the state takes effect at once: a host that loads a session with its
// transport stopped may call no process for a long time, and its parameter list must show the
// loaded values meanwhile. The next blocks run with them.
TEST(Vst3State, LoadWhileActiveTakesEffectAtOnce) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance.start(48000.0));
    float left[64] = {}, right[64] = {};
    float* channels[2] = {left, right};
    p.instance.process(channels, channels, 64);
    const std::vector<std::uint8_t> state = programFiveState();
    ASSERT_EQ(p.instance.load(state), kResultOk);
    EXPECT_EQ(p.instance.value("Mix"), static_cast<double>(0.6f));
    EXPECT_EQ(p.instance.save(), state);
    EXPECT_EQ(p.instance.process(channels, channels, 64), kResultOk);
    EXPECT_EQ(p.instance.save(), state);
}
