// The editor window through the loaded plug-in, drawn in memory (a null parent window): its
// layout and first picture, gestures reaching the host, host changes reaching the controls, the
// about screen, keys, and what opening and closing hold.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/plugin_host.h"

namespace {

// Views in the order the editor adds them.
constexpr int kFirstKnob = 0, kFirstSwitch = 6, kFirstDisplay = 9, kAboutView = 15, kViewCount = 16;

struct ViewLayout {
    std::int32_t tag;
    CRect rect;
};
const ViewLayout kLayout[kViewCount] = {
    {0, {27, 113, 63, 149}},   {1, {94, 114, 130, 150}}, {2, {138, 114, 174, 150}},
    {3, {182, 114, 218, 150}}, {4, {225, 114, 261, 150}}, {5, {269, 114, 305, 150}},
    {6, {16, 22, 28, 32}},     {7, {70, 70, 82, 80}},     {8, {139, 70, 151, 80}},
    // Read-outs have no tag of their own (0).
    {0, {173, 27, 211, 44}},   {0, {214, 27, 252, 44}},   {0, {255, 27, 293, 44}},
    {0, {173, 45, 211, 62}},   {0, {214, 45, 252, 62}},   {0, {255, 45, 293, 62}},
    // The about screen's click area over the title.
    {10, {55, 11, 150, 60}},
};

constexpr CPixel packed(CColor c) { return c.packed(); }

// Where the 4 x 4 handle's top-left pixel lands for a knob value (the toolkit's rounding).
CPoint handleCorner(const CRect& knob, float value) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float alpha = 5.0f * pi / 4.0f + value * (-3.0f * pi / 2.0f);
    const float radius = 18.0f, orbit = 14.0f;
    const auto x = static_cast<std::int32_t>(radius + std::cos(alpha) * orbit + 0.5f);
    const auto y = static_cast<std::int32_t>(radius - std::sin(alpha) * orbit + 0.5f);
    return {knob.left + x - 2, knob.top + y - 2};
}

class EditorWindow : public testing::Test {
protected:
    ChorusEditor* editor() {
        return static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    }
    CFrame* frame() { return editor()->getFrame(); }
    void open() {
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
        ASSERT_NE(frame(), nullptr);
        ASSERT_EQ(frame()->getNbViews(), kViewCount);
        idle();
    }
    void close() { plugin.dispatch(effEditClose); }
    void idle() { plugin.dispatch(effEditIdle); }

    CKnob* knob(int tag) { return static_cast<CKnob*>(frame()->getView(kFirstKnob + tag)); }
    COnOffButton* led(int tag) { return static_cast<COnOffButton*>(frame()->getView(kFirstSwitch + tag - 6)); }
    CParamDisplay* display(int index) { return static_cast<CParamDisplay*>(frame()->getView(kFirstDisplay + index)); }
    // The same by the parameter's name.
    CKnob* knob(const std::string& name) { return knob(plugin.parameter(name)); }
    COnOffButton* led(const std::string& name) { return led(plugin.parameter(name)); }
    CParamDisplay* display(const std::string& name) { return display(plugin.parameter(name)); }
    CControl* about() { return frame()->getView(kAboutView); }

    std::vector<CPixel> picture() {
        const CPixel* p = frame()->getPixels();
        return {p, p + frame()->getWidth() * frame()->getHeight()};
    }
    // Read-outs in the highlight colour, by index.
    std::vector<int> highlighted() {
        std::vector<int> out;
        for (int i = 0; i < 6; ++i) {
            if (display(i)->getFontColor() == ChorusEditor::highlightTextColor) {
                out.push_back(i);
            } else {
                EXPECT_EQ(display(i)->getFontColor(), ChorusEditor::readoutTextColor) << "read-out " << i;
            }
        }
        return out;
    }
    // Count of pixels of one colour inside a rectangle.
    int count(const CRect& r, CColor colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += frame()->getPixel(x, y) == colour.packed();
        return n;
    }
    // The host's automation, begin-edit and end-edit calls, in order.
    std::vector<HostCall> gestures() {
        std::vector<HostCall> out;
        for (const HostCall& c : plugin.host().calls())
            if (c.opcode == audioMasterAutomate || c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit)
                out.push_back(c);
        return out;
    }
    void press(CPoint where, std::int32_t buttons = kLButton) {
        frame()->onMouseDown(where, buttons);
        frame()->onMouseUp(where, buttons);
    }

    PluginInstance plugin;
};

TEST_F(EditorWindow, OpensWithTheLayoutTheBitmapsAndTheEffectsValues) {
    ERect* r = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &r), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((std::vector<int>{r->top, r->left, r->bottom, r->right}), (std::vector<int>{0, 0, 200, 340}));

    open();
    EXPECT_TRUE(editor()->isWindowOpen());
    EXPECT_EQ(frame()->getViewSize(), (CRect{0, 0, 340, 200}));
    CBitmap* panel = editor()->getBackgroundBitmap();
    EXPECT_EQ(frame()->getBackground(), panel);
    for (int i = 0; i < kViewCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame()->getView(i)->getTag(), kLayout[i].tag);
        EXPECT_EQ(frame()->getView(i)->getViewSize(), kLayout[i].rect);
    }
    for (int tag = 0; tag < 6; ++tag) {
        EXPECT_EQ(knob(tag)->getBackground(), panel);
        EXPECT_EQ(knob(tag)->getHandleBitmap(), editor()->getHandleLit()) << tag;
        EXPECT_EQ(knob(tag)->getValue(), plugin.getParameter(tag));
        EXPECT_EQ(display(tag)->getValue(), plugin.getParameter(tag));
        const CRect& readout = kLayout[kFirstDisplay + tag].rect;
        EXPECT_FALSE(display(tag)->hitTest({readout.left + 1, readout.top + 1}, kLButton));
    }
    EXPECT_EQ(led("Bypass")->getValue(), 1.0f);  // not bypassed: On is lit
    EXPECT_EQ(led("Voices")->getValue(), 1.0f);
    EXPECT_EQ(led("StereoVoices")->getValue(), 0.0f);
    EXPECT_EQ(about()->getValue(), 0.0f);
    EXPECT_TRUE(highlighted().empty());

    // Holds: the editor, the frame and six knobs on the panel; the editor and the knobs on the
    // handle; only the three switches on the LED strip and only the about screen on its picture.
    EXPECT_EQ(panel->getNbReference(), 8);
    EXPECT_EQ(editor()->getHandleLit()->getNbReference(), 7);
    EXPECT_EQ(editor()->getHandleDim()->getNbReference(), 1);
    CBitmap* strip = led("Bypass")->getBackground();
    EXPECT_EQ(led("Voices")->getBackground(), strip);
    EXPECT_EQ(led("StereoVoices")->getBackground(), strip);
    EXPECT_EQ(strip->getNbReference(), 3);
    EXPECT_EQ((std::vector<int>{strip->getWidth(), strip->getHeight()}), (std::vector<int>{12, 20}));
    EXPECT_EQ(about()->getBackground()->getNbReference(), 1);
    EXPECT_EQ(about()->getBackground()->getWidth(), 128);
    EXPECT_EQ(about()->getBackground()->getHeight(), 40);
    close();
}

TEST_F(EditorWindow, OpenShowsTheSwitchesAndTheRate2HandleAsTheEffectStands) {
    struct Case {
        float bypass, voices, stereo;
        float onLed;
        bool dimHandle;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f, false},
        {1.0f, 1.0f, 1.0f, 0.0f, false},
        {1.0f, 0.0f, 0.0f, 0.0f, true},
        {0.0f, 0.5f, 0.6f, 1.0f, true},  // 0.5 counts as off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bypass " << c.bypass << " voices " << c.voices << " stereo " << c.stereo);
        plugin.setParameter("Bypass", c.bypass);
        plugin.setParameter("Voices", c.voices);
        plugin.setParameter("StereoVoices", c.stereo);
        open();
        EXPECT_EQ(led("Bypass")->getValue(), c.onLed);
        EXPECT_EQ(led("Voices")->getValue(), plugin.getParameter("Voices"));
        EXPECT_EQ(led("StereoVoices")->getValue(), plugin.getParameter("StereoVoices"));
        for (int tag = 0; tag < 6; ++tag) {
            CBitmap* expected = tag == plugin.parameter("Rate2") && c.dimHandle ? editor()->getHandleDim() : editor()->getHandleLit();
            EXPECT_EQ(knob(tag)->getHandleBitmap(), expected) << "knob " << tag;
        }
        // The LEDs show the strip's upper frame when unlit and the lower one when lit.
        CBitmap* strip = led("Bypass")->getBackground();
        for (int tag = 6; tag <= 8; ++tag) {
            const CRect& at = kLayout[kFirstSwitch + tag - 6].rect;
            const int row = led(tag)->getValue() != 0.0f ? 10 : 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(frame()->getPixel(at.left + x, at.top + y), strip->pixelAt(x, y + row))
                        << "switch " << tag << " at " << x << ", " << y;
        }
        EXPECT_TRUE(highlighted().empty());
        close();
    }
}

TEST_F(EditorWindow, FirstPictureIsThePanelWithKnobHandlesLedsAndReadouts) {
    open();
    CBitmap* panel = editor()->getBackgroundBitmap();
    CBitmap* strip = led("Bypass")->getBackground();
    std::vector<CPixel> expected(340 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 340; ++x) expected[y * 340 + x] = panel->pixelAt(x, y);
    for (int tag = 0; tag < 6; ++tag) {
        CBitmap* handle = knob(tag)->getHandleBitmap();
        const CPoint corner = handleCorner(kLayout[tag].rect, plugin.getParameter(tag));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (handle->pixelAt(x, y) != 0xffffff) expected[(corner.v + y) * 340 + corner.h + x] = handle->pixelAt(x, y);
    }
    for (int tag = 6; tag <= 8; ++tag) {
        const CRect& at = kLayout[kFirstSwitch + tag - 6].rect;
        const int row = led(tag)->getValue() != 0.0f ? 10 : 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) expected[(at.top + y) * 340 + at.left + x] = strip->pixelAt(x, y + row);
    }
    const std::vector<CPixel> actual = picture();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 340; ++x) {
            bool inReadout = false;
            for (int i = 0; i < 6; ++i) inReadout |= kLayout[kFirstDisplay + i].rect.pointInside({x, y});
            if (inReadout) continue;
            ASSERT_EQ(actual[y * 340 + x], expected[y * 340 + x]) << "at " << x << ", " << y;
        }
    }

    // A few pixels known by heart: the light-blue panel between the read-outs, a read-out's
    // outline (drawn in its fill colour), the Mix handle's lighter pixel at 0.25 and the lit On LED.
    EXPECT_EQ(frame()->getPixel(168, 26), 0xb1e7ecu);  // 177, 231, 236
    EXPECT_EQ(frame()->getPixel(212, 40), 0xb1e7ecu);
    EXPECT_EQ(frame()->getPixel(173, 27), packed(ChorusEditor::panelColor));
    EXPECT_EQ(frame()->getPixel(210, 43), packed(ChorusEditor::panelColor));
    EXPECT_EQ(handleCorner(kLayout[0].rect, 0.25f), (CPoint{30, 124}));
    EXPECT_EQ(frame()->getPixel(31, 125), 0xffb096u);  // the lit dot's sheen
    EXPECT_EQ(frame()->getPixel(32, 125), 0xff6444u);  // 255, 100, 68
    EXPECT_NE(frame()->getPixel(22, 27), frame()->getPixel(145, 75)) << "On is lit while Stereo is unlit";

    // Every read-out writes its text in the normal colour, and none in the highlight colour.
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(count(kLayout[kFirstDisplay + i].rect, ChorusEditor::readoutTextColor), 5) << i;
        EXPECT_EQ(count(kLayout[kFirstDisplay + i].rect, ChorusEditor::highlightTextColor), 0) << i;
    }
    close();
}

TEST_F(EditorWindow, DraggingEachKnobAutomatesItsParameterInsideOneEdit) {
    open();
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(tag);
        plugin.host().clearCalls();
        const CRect& r = kLayout[tag].rect;
        const CPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const float before = plugin.getParameter(tag);
        frame()->onMouseDown(centre, kLButton);
        frame()->onMouseMoved({centre.h, centre.v - 10}, kLButton);
        frame()->onMouseMoved({centre.h + 10, centre.v - 30}, kLButton);  // 40 pixels: +0.2
        frame()->onMouseUp({centre.h + 10, centre.v - 30}, 0);
        const float after = plugin.getParameter(tag);
        EXPECT_NEAR(after, before + 0.2f, 1e-5f);
        EXPECT_EQ(knob(tag)->getValue(), after);
        EXPECT_EQ(display(tag)->getValue(), after);
        EXPECT_EQ(highlighted(), std::vector<int>{tag});
        EXPECT_EQ(editor()->getHighlightedIndex(), tag);

        const auto calls = gestures();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
        for (const HostCall& c : calls) EXPECT_EQ(c.index, tag);
        EXPECT_EQ(calls[calls.size() - 2].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[calls.size() - 2].opt, after);
        // The drag drew as it went: the read-out shows its text in the highlight colour at once.
        EXPECT_GT(count(kLayout[kFirstDisplay + tag].rect, ChorusEditor::highlightTextColor), 5);
    }
    close();
}

// A window closed in the middle of a drag ends the edit it began, so the host does not keep the
// parameter grabbed; a window closed with no drag ends nothing.
TEST_F(EditorWindow, ClosingInTheMiddleOfADragEndsTheEdit) {
    const std::int32_t mix = plugin.parameter("Mix");
    open();
    plugin.host().clearCalls();
    const CRect& r = kLayout[mix].rect;
    const CPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    frame()->onMouseDown(centre, kLButton);
    frame()->onMouseMoved({centre.h, centre.v - 20}, kLButton);
    close();
    auto calls = gestures();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    EXPECT_EQ(calls.back().index, mix);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const HostCall& c) { return c.opcode == audioMasterEndEdit; }), 1);

    open();
    plugin.host().clearCalls();
    close();
    EXPECT_TRUE(gestures().empty());
}

TEST_F(EditorWindow, ClickingTheLedsTogglesTheirSwitchesWithoutAnEdit) {
    open();
    struct Step {
        const char* parameter;
        float ledAfter, parameterAfter;
    };
    // The On LED is the inverse of Bypass.
    const Step steps[] = {{"Bypass", 0.0f, 1.0f}, {"Bypass", 1.0f, 0.0f}, {"Voices", 0.0f, 0.0f},
                          {"Voices", 1.0f, 1.0f}, {"StereoVoices", 1.0f, 1.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "switch " << step.parameter << " to " << step.ledAfter);
        const int tag = plugin.parameter(step.parameter);
        plugin.host().clearCalls();
        const CRect& r = kLayout[kFirstSwitch + tag - 6].rect;
        press({r.left + 5, r.top + 5});
        EXPECT_EQ(led(tag)->getValue(), step.ledAfter);
        EXPECT_EQ(plugin.getParameter(tag), step.parameterAfter);
        const auto calls = gestures();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[0].index, tag);
        EXPECT_EQ(calls[0].opt, step.parameterAfter);
        if (tag == plugin.parameter("Voices")) {
            EXPECT_EQ(knob("Rate2")->getHandleBitmap(), step.ledAfter != 0.0f ? editor()->getHandleLit() : editor()->getHandleDim());
        }
        // Drawn at once, from the strip's frame for the new state.
        EXPECT_EQ(frame()->getPixel(r.left + 6, r.top + 5),
                  led(tag)->getBackground()->pixelAt(6, 5 + (step.ledAfter != 0.0f ? 10 : 0)));
    }
    EXPECT_TRUE(highlighted().empty()) << "switches leave the highlight alone";
    close();
}

TEST_F(EditorWindow, HostChangesMoveControlsAndAreDrawnAtTheNextIdle) {
    open();
    const CRect& rate1Knob = kLayout[3].rect;
    const CPoint oldHandle = handleCorner(rate1Knob, plugin.getParameter("Rate1"));
    const std::vector<CPixel> before = picture();

    plugin.setParameter("Rate1", 0.8f);  // host automation of Rate1
    EXPECT_EQ(knob("Rate1")->getValue(), 0.8f);
    EXPECT_EQ(display("Rate1")->getValue(), 0.8f);
    EXPECT_EQ(highlighted(), std::vector<int>{3});
    EXPECT_EQ(picture(), before) << "nothing is drawn outside idle";
    idle();
    const CPoint newHandle = handleCorner(rate1Knob, 0.8f);
    EXPECT_EQ(frame()->getPixel(newHandle.h + 1, newHandle.v + 1), 0xffb096u);
    EXPECT_EQ(frame()->getPixel(oldHandle.h + 1, oldHandle.v + 1),
              editor()->getBackgroundBitmap()->pixelAt(oldHandle.h + 1, oldHandle.v + 1));
    EXPECT_GT(count(kLayout[kFirstDisplay + 3].rect, ChorusEditor::highlightTextColor), 5);

    // Another knob parameter takes the highlight; the same one again keeps it.
    plugin.setParameter("Spread", 0.1f);
    EXPECT_EQ(highlighted(), std::vector<int>{1});
    plugin.setParameter("Spread", 0.2f);
    EXPECT_EQ(highlighted(), std::vector<int>{1});
    EXPECT_EQ(display("Spread")->getValue(), 0.2f);
    plugin.setParameter("Depth", 0.9f);
    EXPECT_EQ(highlighted(), std::vector<int>{5});
    idle();
    EXPECT_EQ(count(kLayout[kFirstDisplay + 1].rect, ChorusEditor::highlightTextColor), 0);
    EXPECT_GT(count(kLayout[kFirstDisplay + 1].rect, ChorusEditor::readoutTextColor), 5);

    // Voices at 0.5 is off: the dark Rate2 handle and an unlit LED; the switches keep the highlight.
    plugin.setParameter("Voices", 0.5f);
    EXPECT_EQ(knob("Rate2")->getHandleBitmap(), editor()->getHandleDim());
    EXPECT_TRUE(knob("Rate2")->isDirty());
    EXPECT_EQ(led("Voices")->getValue(), 0.0f);
    idle();
    const CPoint rate2 = handleCorner(kLayout[4].rect, plugin.getParameter("Rate2"));
    EXPECT_EQ(frame()->getPixel(rate2.h + 1, rate2.v + 1), 0x772110u);  // 119, 33, 16
    plugin.setParameter("Voices", 1.0f);
    idle();
    EXPECT_EQ(frame()->getPixel(rate2.h + 1, rate2.v + 1), 0xffb096u);
    plugin.setParameter("Bypass", 1.0f);
    EXPECT_EQ(led("Bypass")->getValue(), 0.0f);
    plugin.setParameter("StereoVoices", 1.0f);
    EXPECT_EQ(led("StereoVoices")->getValue(), 1.0f);
    EXPECT_EQ(highlighted(), std::vector<int>{5});

    // An unknown index touches no control.
    idle();
    const std::vector<CPixel> settled = picture();
    plugin.setParameter(9, 1.0f);
    idle();
    EXPECT_EQ(picture(), settled);
    close();

    // While closed nothing follows; the next open starts from the current values, unhighlighted,
    // and the highlight index survives.
    plugin.setParameter("Mix", 0.75f);
    EXPECT_EQ(editor()->getHighlightedIndex(), 5);
    open();
    EXPECT_EQ(knob("Mix")->getValue(), 0.75f);
    EXPECT_TRUE(highlighted().empty());
    // The remembered index changing again highlights just its own read-out.
    plugin.setParameter("Depth", 0.4f);
    EXPECT_EQ(highlighted(), std::vector<int>{5});
    plugin.setParameter("Delay", 0.4f);
    EXPECT_EQ(highlighted(), std::vector<int>{2});
    close();
}

TEST_F(EditorWindow, ProgramChangeWithTheWindowOpenHighlightsRate2AndLightsOn) {
    plugin.setParameter("Mix", 0.9f);   // program 0 keeps these
    plugin.setParameter("Voices", 0.0f);
    open();
    plugin.setParameter("Bypass", 1.0f);   // bypassed
    plugin.setParameter("Depth", 0.1f);   // Depth highlighted
    plugin.dispatch(effSetProgram, 0, 3);
    idle();
    EXPECT_EQ(highlighted(), std::vector<int>{4});
    EXPECT_EQ(led("Bypass")->getValue(), 1.0f);
    EXPECT_EQ(led("Voices")->getValue(), 1.0f);
    EXPECT_EQ(knob("Rate2")->getHandleBitmap(), editor()->getHandleLit());
    const float program3[6] = {0.25f, 0.5f, 0.5f, 0.3f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(knob(i)->getValue(), program3[i]) << i;
        EXPECT_EQ(display(i)->getValue(), program3[i]) << i;
    }
    plugin.dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(knob("Mix")->getValue(), 0.9f);
    EXPECT_EQ(led("Voices")->getValue(), 0.0f);
    EXPECT_EQ(knob("Rate2")->getHandleBitmap(), editor()->getHandleDim());
    close();
}

TEST_F(EditorWindow, AboutScreenShowsAndHidesWithoutHostTraffic) {
    open();
    const std::vector<CPixel> before = picture();
    float parameters[9];
    for (int i = 0; i < 9; ++i) parameters[i] = plugin.getParameter(i);
    plugin.host().clearCalls();

    press({100, 30});  // on the title
    EXPECT_EQ(about()->getValue(), 1.0f);
    EXPECT_EQ(frame()->getModalView(), about());
    CBitmap* picture131 = about()->getBackground();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(frame()->getPixel(167 + x, 25 + y), picture131->pixelAt(x, y)) << x << ", " << y;

    // While shown, the rest of the window takes no clicks.
    press({45, 131});
    press({22, 27});
    EXPECT_EQ(led("Bypass")->getValue(), 1.0f);

    press({200, 40});  // on the picture
    EXPECT_EQ(about()->getValue(), 0.0f);
    EXPECT_EQ(frame()->getModalView(), nullptr);
    idle();
    EXPECT_EQ(picture(), before);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(plugin.getParameter(i), parameters[i]) << i;
    EXPECT_TRUE(plugin.host().calls().empty());
    close();
}

TEST_F(EditorWindow, ArrowKeysStepTheDepthKnobAndDrawAtTheNextIdle) {
    open();
    struct Key {
        unsigned char virt;
        float modifiers;
        float depthAfter;
    };
    const Key keys[] = {
        {VKEY_UP, 0, 0.6f}, {VKEY_RIGHT, 0, 0.7f}, {VKEY_DOWN, MODIFIER_SHIFT, 0.69f}, {VKEY_LEFT, 0, 0.59f},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(static_cast<int>(k.virt));
        plugin.host().clearCalls();
        const std::vector<CPixel> before = picture();
        EXPECT_EQ(plugin.dispatch(effEditKeyDown, 0, k.virt, nullptr, k.modifiers), 1);
        EXPECT_NEAR(plugin.getParameter("Depth"), k.depthAfter, 1e-5f);
        EXPECT_EQ(knob("Depth")->getValue(), plugin.getParameter("Depth"));
        EXPECT_EQ(highlighted(), std::vector<int>{5});
        const auto calls = gestures();
        ASSERT_EQ(calls.size(), 1u) << "no begin or end edit for a key";
        EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[0].index, plugin.parameter("Depth"));
        EXPECT_EQ(picture(), before) << "a key draws nothing by itself";
        idle();
        EXPECT_NE(picture(), before);
    }
    // Only arrows are used; the host keeps every other key.
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'a', 0), 0);
    close();
}

TEST_F(EditorWindow, CtrlClickSetsAKnobToTheMiddle) {
    open();
    plugin.host().clearCalls();
    press({45, 131}, kLButton | kControl);
    EXPECT_EQ(plugin.getParameter("Mix"), 0.5f);
    EXPECT_EQ(knob("Mix")->getValue(), 0.5f);
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    const auto calls = gestures();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(calls[1].opt, 0.5f);
    EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
    close();
}

TEST_F(EditorWindow, ReopeningBuildsTheSameWindowAndHoldsOnlyThePanel) {
    open();
    const std::vector<CPixel> first = picture();
    CBitmap* panel = editor()->getBackgroundBitmap();
    close();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(frame(), nullptr);
        EXPECT_FALSE(editor()->isWindowOpen());
        EXPECT_EQ(editor()->getHandleLit(), nullptr);
        EXPECT_EQ(editor()->getHandleDim(), nullptr);
        EXPECT_EQ(panel->getNbReference(), 1);
        open();
        EXPECT_EQ(picture(), first);
        EXPECT_EQ(panel->getNbReference(), 8);
        EXPECT_EQ(led("Bypass")->getBackground()->getNbReference(), 3);
        EXPECT_EQ(about()->getBackground()->getNbReference(), 1);
        close();
    }
}

TEST_F(EditorWindow, DeletingTheEffectWithTheWindowOpenClosesItFirst) {
    open();
    plugin.close();  // effClose deletes the effect and its editor; nothing may crash
    SUCCEED();
}

}  // namespace

namespace {

// Whatever a host stores, the editor draws it; a knob's handle sits at the nearer end of its travel,
// NaN at the start. The stored value stays as the host set it.
TEST_F(EditorWindow, DrawsAnyStoredValueWithTheHandleAtTheNearerEnd) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Stored {
        float value;
        float drawnAs;
    };
    const Stored cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {-std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {inf, 1.0f}, {-inf, 0.0f}, {1e30f, 1.0f}, {-1e30f, 0.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f},
    };
    open();
    auto knobPicture = [&](int tag) {
        const CRect& r = kLayout[tag].rect;
        std::vector<CPixel> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(frame()->getPixel(x, y));
        return out;
    };
    for (int index = 0; index < 9; ++index) {
        for (const Stored& s : cases) {
            SCOPED_TRACE(testing::Message() << "parameter " << index << " set to " << s.value);
            plugin.setParameter(index, s.value);
            idle();
            if (index >= 6) continue;  // switches read back as 0 or 1
            const float stored = plugin.getParameter(index);
            EXPECT_TRUE(std::memcmp(&stored, &s.value, sizeof stored) == 0) << stored;
            const std::vector<CPixel> drawn = knobPicture(index);
            plugin.setParameter(index, s.drawnAs);
            idle();
            EXPECT_EQ(drawn, knobPicture(index));
            plugin.setParameter(index, s.value);
            idle();
        }
        plugin.setParameter(index, index < 6 ? 0.5f : 0.0f);
        idle();
    }
    close();
}

// Gestures on a knob whose stored value is not a number start from where its handle is drawn, so
// the host never receives NaN.
TEST_F(EditorWindow, GesturesFromAStoredNaNSendNumbers) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Gesture {
        const char* name;
        std::function<void()> run;
        float depthAfter;
    };
    const CRect& r = kLayout[5].rect;
    const CPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const Gesture gestures[] = {
        {"up arrow", [&] { plugin.dispatch(effEditKeyDown, 0, VKEY_UP, nullptr, 0.0f); }, 0.1f},
        {"down arrow", [&] { plugin.dispatch(effEditKeyDown, 0, VKEY_DOWN, nullptr, 0.0f); }, 0.0f},
        {"Ctrl-click", [&] { press(centre, kLButton | kControl); }, 0.5f},
        {"drag up 40 pixels",
         [&] {
             frame()->onMouseDown(centre, kLButton);
             frame()->onMouseMoved({centre.h, centre.v - 40}, kLButton);
             frame()->onMouseUp({centre.h, centre.v - 40}, 0);
         },
         0.2f},
    };
    open();
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        plugin.setParameter("Depth", nan);
        idle();
        plugin.host().clearCalls();
        g.run();
        EXPECT_NEAR(plugin.getParameter("Depth"), g.depthAfter, 1e-5f);
        std::vector<HostCall> automation;
        for (const HostCall& c : plugin.host().calls())
            if (c.opcode == audioMasterAutomate) automation.push_back(c);
        ASSERT_FALSE(automation.empty());
        for (const HostCall& c : automation) EXPECT_FALSE(std::isnan(c.opt));
        EXPECT_EQ(automation.back().opt, plugin.getParameter("Depth"));
        idle();
    }
    close();
}

}  // namespace
