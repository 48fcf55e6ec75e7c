// The effect as the formats drive it: the sample rates it accepts, renders equal to driving the
// effect record directly, and the editor's calls to its host arriving at the format's EffectHost.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/create_instance.h"
#include "editor/chorus_editor.h"
#include "formats/adapter/effect_adapter.h"
#include "formats/adapter/format_host_callback.h"

namespace {

struct RecordingHost final : EffectHost {
    std::vector<std::string> calls;
    bool resizes = true;
    void automate(std::int32_t index, float value) override {
        calls.push_back("automate " + std::to_string(index) + " " + std::to_string(value));
    }
    void beginEdit(std::int32_t index) override { calls.push_back("begin " + std::to_string(index)); }
    void endEdit(std::int32_t index) override { calls.push_back("end " + std::to_string(index)); }
    bool sizeWindow(std::int32_t width, std::int32_t height) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
        return resizes;
    }
};

TEST(EffectAdapter, AcceptsTheEffectsSampleRatesOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : {999.0, 4000001.0, 0.0, -44100.0, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(EffectAdapter::create(rate, nullptr), nullptr) << rate;
    }
    for (double rate : {1000.0, 22050.0, 192000.0, 4000000.0}) {
        EXPECT_NE(EffectAdapter::create(rate, nullptr), nullptr) << rate;
    }
}

// The same effect driven by hand through its record as a host does, block by block.
struct DirectEffect {
    AEffect* effect = createEffectInstance(formatHostCallback);
    explicit DirectEffect(float rate) {
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~DirectEffect() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
};

TEST(EffectAdapter, RendersLikeTheEffectDrivenDirectlyInPlaceOrNot) {
    const int frames = 6000;
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = std::sin(0.01f * static_cast<float>(i));
        right[i] = static_cast<float>((i * 37) % 101) / 101.0f - 0.5f;
    }
    const float settings[] = {0.7f, 0.2f, 0.9f, 0.55f, 0.1f, 0.8f, 0.0f, 1.0f, 1.0f};
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        auto adapter = EffectAdapter::create(48000.0, nullptr);
        ASSERT_NE(adapter, nullptr);
        adapter->activate();
        DirectEffect direct(48000.0f);
        for (std::int32_t index = 0; index < kNumParameters; ++index) {
            adapter->setParameter(index, settings[index]);
            direct.effect->setParameter(direct.effect, index, settings[index]);
            EXPECT_EQ(adapter->parameter(index), settings[index]);
        }
        std::vector<float> outLeft(left), outRight(right), expectLeft(frames), expectRight(frames);
        std::vector<float> inLeft(left), inRight(right);
        int done = 0;
        for (int block = 1; done < frames; block = block * 3 + 1) {
            const int n = std::min(block, frames - done);
            const float* in[2] = {inLeft.data() + done, inRight.data() + done};
            float* out[2] = {outLeft.data() + done, outRight.data() + done};
            if (!inPlace) {
                in[0] = left.data() + done;
                in[1] = right.data() + done;
            }
            adapter->process(in, out, static_cast<std::uint32_t>(n));
            float* directIn[2] = {left.data() + done, right.data() + done};
            float* directOut[2] = {expectLeft.data() + done, expectRight.data() + done};
            direct.effect->processReplacing(direct.effect, directIn, directOut, n);
            done += n;
        }
        EXPECT_EQ(outLeft, expectLeft);
        EXPECT_EQ(outRight, expectRight);
    }
}

TEST(EffectAdapter, EditorGesturesReachTheFormatsHostAndCountAsSent) {
    RecordingHost host;
    auto adapter = EffectAdapter::create(44100.0, &host);
    ASSERT_NE(adapter, nullptr);
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(adapter->editorSize(width, height));
    EXPECT_EQ(width, 340);
    EXPECT_EQ(height, 200);
    ASSERT_TRUE(adapter->openEditor(nullptr));  // drawn in memory
    auto* editor = static_cast<ChorusEditor*>(adapter->guiEditor());
    CFrame* frame = editor->getFrame();
    ASSERT_NE(frame, nullptr);
    // A click on the Voices LED (at 70,70) sets it; a drag on the Mix knob is one edit.
    frame->onMouseDown({74, 74}, kLButton);
    frame->onMouseUp({74, 74}, kLButton);
    EXPECT_EQ(host.calls, std::vector<std::string>{"automate 7 0.000000"});
    EXPECT_EQ(adapter->parameter(kVoices), 0.0f);
    host.calls.clear();
    frame->onMouseDown({45, 131}, kLButton);
    frame->onMouseMoved({45, 91}, kLButton);  // 40 pixels up: +0.2
    frame->onMouseUp({45, 91}, 0);
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ(host.calls.front(), "begin 0");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "automate 0 0.450000");
    EXPECT_EQ(host.calls.back(), "end 0");
    EXPECT_NEAR(adapter->parameter(kMix), 0.45f, 1e-6f);
    adapter->closeEditor();

    // The host's announced scale: the next open is larger and says so.
    host.calls.clear();
    ASSERT_TRUE(adapter->setEditorScale(2.0f));
    ASSERT_TRUE(adapter->editorSize(width, height));
    if (std::getenv("PEKTCHORUS_UI_SCALE") == nullptr) {
        EXPECT_EQ(width, 680);
        EXPECT_EQ(height, 400);
    }
    EXPECT_FALSE(adapter->setEditorScale(std::numeric_limits<float>::quiet_NaN()));
}

// An editor closed in the middle of a drag, or with the adapter, ends the gesture it began: the
// format's host hears the end before the window is gone.
TEST(EffectAdapter, ClosingTheEditorMidDragEndsTheGesture) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "adapter destroyed" : "editor closed");
        RecordingHost host;
        auto adapter = EffectAdapter::create(44100.0, &host);
        ASSERT_NE(adapter, nullptr);
        ASSERT_TRUE(adapter->openEditor(nullptr));  // drawn in memory
        CFrame* frame = adapter->guiEditor()->getFrame();
        ASSERT_NE(frame, nullptr);
        frame->onMouseDown({45, 131}, kLButton);  // the Mix knob
        frame->onMouseMoved({45, 111}, kLButton);
        host.calls.clear();
        if (destroy) adapter.reset();
        else adapter->closeEditor();
        EXPECT_EQ(host.calls, std::vector<std::string>{"end 0"});
    }
}

TEST(FormatHostCallback, AnswersAsAHostAndRefusesImpossibleWindowSizes) {
    RecordingHost host;
    AEffect record{};
    EXPECT_EQ(formatHostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    // Nothing attached yet: nothing passed on.
    EXPECT_EQ(formatHostCallback(&record, audioMasterSizeWindow, 340, 200, nullptr, 0.0f), 0);
    attachEffectHost(&record, &host);
    struct Case {
        VstInt32 width;
        VstIntPtr height;
        VstIntPtr answer;
    };
    const Case cases[] = {{680, 400, 1}, {0, 200, 0}, {340, -1, 0}, {340, 1 << 20, 0}, {1 << 16, 200, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(formatHostCallback(&record, audioMasterSizeWindow, c.width, c.height, nullptr, 0.0f), c.answer)
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(host.calls, std::vector<std::string>{"size 680x400"});
    EXPECT_EQ(formatHostCallback(&record, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
}

}  // namespace

TEST(EffectAdapter, AProgramsValuesCountAsSent) {
    const auto adapter = EffectAdapter::create(44100.0, nullptr);
    ASSERT_NE(adapter, nullptr);
    adapter->setParameter(kMix, 0.5f);
    adapter->setParameter(kBypass, 1.0f);
    adapter->selectProgram(1);  // untouched: Mix 0.25, and Bypass always off
    EXPECT_EQ(adapter->program(), 1);
    EXPECT_EQ(adapter->parameter(kMix), 0.25f);
    EXPECT_EQ(adapter->parameter(kBypass), 0.0f);
    // The values from before the program change are different values now, and reach the effect.
    adapter->setParameter(kMix, 0.5f);
    adapter->setParameter(kBypass, 1.0f);
    EXPECT_EQ(adapter->value(kMix), 0.5f);
    EXPECT_EQ(adapter->value(kBypass), 1.0f);
    adapter->selectProgram(16);
    EXPECT_EQ(adapter->program(), 1);
    EXPECT_EQ(adapter->editorEventFileDescriptor(), -1);  // no window open
}

TEST(EffectAdapter, StateBytesComeBackAndARefusedLoadChangesNothing) {
    const auto source = EffectAdapter::create(44100.0, nullptr);
    ASSERT_NE(source, nullptr);
    source->selectProgram(4);
    source->setParameter(kDelay, 0.125f);
    source->setParameter(kVoices, 0.2f);  // off: saved as 0
    const auto bytes = source->stateBytes();

    const auto target = EffectAdapter::create(48000.0, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->loadStateBytes(bytes));
    EXPECT_EQ(target->program(), 4);
    for (std::int32_t index = 0; index < kNumParameters; ++index)
        EXPECT_EQ(target->value(index), source->value(index)) << parameterInfo(index).name;
    EXPECT_EQ(target->value(kVoices), 0.0f);

    // Refused: nothing of it is applied.
    auto damaged = bytes;
    damaged[8] = 16;  // program 16 does not exist
    const auto before = target->stateBytes();
    EXPECT_FALSE(target->loadStateBytes(damaged));
    EXPECT_FALSE(target->loadStateBytes(std::span<const std::uint8_t>(bytes.data(), bytes.size() - 1)));
    EXPECT_EQ(target->stateBytes(), before);
}
