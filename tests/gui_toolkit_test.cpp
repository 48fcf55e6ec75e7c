// The toolkit on its own, drawn in memory: bitmaps and their references, the pixels each control
// draws, the gestures each control takes, and the split between setters (any thread) and drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/toolkit_test_editor.h"

using namespace toolkit_test;

namespace {

class OpenEditor : public testing::Test {
protected:
    void SetUp() override {
        editor = new TestEditor(&effect);  // the effect deletes it
        editor->setKnobMode(kLinearMode);
        ASSERT_EQ(editor->open(nullptr), 1);
        frame = editor->getFrame();
        ASSERT_NE(frame, nullptr);
        editor->idle();
    }
    void TearDown() override {
        editor->close();
        editor->setKnobMode(kLinearMode);
    }

    CPixel px(int x, int y) const { return frame->getPixel(x, y); }
    void click(int x, int y, std::int32_t buttons = kLButton) {
        frame->onMouseDown({x, y}, buttons);
        frame->onMouseUp({x, y}, buttons & ~kLButton);
    }
    void drag(CPoint from, CPoint to, std::int32_t buttons = kLButton) {
        frame->onMouseDown(from, buttons);
        frame->onMouseMoved(to, buttons);
        frame->onMouseUp(to, buttons & ~kLButton);
    }
    std::vector<HostEvent> hostEventsFor(VstInt32 opcode) {
        std::vector<HostEvent> out;
        for (const auto& e : effect.hostEvents())
            if (e.opcode == opcode) out.push_back(e);
        return out;
    }

    TestEffect effect;
    TestEditor* editor = nullptr;
    CFrame* frame = nullptr;
};

const CPoint kKnob0Centre{27 + 18, 113 + 18};
constexpr CPixel kTextColour = 0x667dac;
constexpr CPixel kBackColour = 0xaee8ef;

}  // namespace

// ---- bitmaps ----------------------------------------------------------------------------------

TEST(Bitmap, LoadsByResourceIdAndAMissingOneIsEmpty) {
    registerResourceTable(Resources::get());
    CBitmap* panel = new CBitmap(kPanelId);
    CBitmap* missing = new CBitmap(kMissingId);
    EXPECT_EQ(panel->getWidth(), 340);
    EXPECT_EQ(panel->getHeight(), 200);
    EXPECT_EQ(panel->pixelAt(300, 150), panelPixel(300, 150));
    EXPECT_FALSE(missing->isLoaded());

    // An empty bitmap draws nothing and a knob with it as handle or background still works.
    std::vector<CPixel> buffer(16, 0x123456);
    CDrawContext context(buffer.data(), 4, 4);
    missing->draw(&context, {0, 0, 4, 4});
    EXPECT_EQ(buffer, std::vector<CPixel>(16, 0x123456));
    panel->forget();
    missing->forget();
}

TEST(Bitmap, IsFreedWhenTheLastReferenceGoes) {
    const auto before = CBitmap::liveCount();
    CBitmap* bitmap = new CBitmap(kHandleId);
    bitmap->remember();
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
    EXPECT_EQ(CBitmap::liveCount(), before + 1);
    bitmap->forget();
    EXPECT_EQ(CBitmap::liveCount(), before);
}

TEST(Bitmap, ControlsAndFrameHoldTheirOwnReferences) {
    TestEffect effect;
    auto* editor = new TestEditor(&effect);
    const auto before = CBitmap::liveCount();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(editor->open(nullptr), 1);
        EXPECT_EQ(CBitmap::liveCount(), before + 4);
        // panel: frame + two knobs; handle: editor + two knobs
        EXPECT_EQ(editor->getFrame()->getBackground()->getNbReference(), 3);
        EXPECT_EQ(editor->handle->getNbReference(), 3);
        editor->close();
        EXPECT_EQ(CBitmap::liveCount(), before) << "round " << round;
    }
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(OpenEditor, BackgroundAndKnobPatchesLineUpWithThePanel) {
    for (CPoint p : {CPoint{0, 0}, CPoint{339, 199}, CPoint{5, 190}, CPoint{28, 114}, CPoint{129, 149}})
        EXPECT_EQ(px(p.h, p.v), panelPixel(p.h, p.v)) << p.h << "," << p.v;
}

TEST_F(OpenEditor, KnobHandleRunsOnItsCircleAndSkipsWhite) {
    // Handle centre relative to the 36 x 36 knob: radius 18 - inset 4 = 14 around (18, 18).
    struct Case {
        float value;
        int h, v;
    };
    for (const Case c : {Case{0.0f, 8, 28}, Case{0.5f, 18, 4}, Case{1.0f, 28, 28}, Case{0.25f, 5, 13}}) {
        SCOPED_TRACE(c.value);
        editor->knob0->setValue(c.value);
        editor->idle();
        const int left = 27 + c.h - 2, top = 113 + c.v - 2;  // 4 x 4 handle
        EXPECT_EQ(px(left + 1, top + 1), kHandleLight);
        EXPECT_EQ(px(left + 2, top + 3), kHandleDot);
        EXPECT_EQ(px(left, top), panelPixel(left, top));          // white corner: transparent
        EXPECT_EQ(px(left + 3, top + 3), panelPixel(left + 3, top + 3));
    }
    // The old handle position is repainted from the panel.
    EXPECT_EQ(px(27 + 18 - 1, 113 + 4 - 1), panelPixel(27 + 18 - 1, 113 + 4 - 1));
}

TEST_F(OpenEditor, HandleSwapIsDrawnOnceTheKnobIsMarked) {
    CBitmap* missing = new CBitmap(kMissingId);
    editor->knob0->setValue(0.5f);
    editor->idle();
    editor->knob0->setHandleBitmap(missing);
    editor->idle();
    EXPECT_EQ(px(27 + 18 - 1, 113 + 4 - 1), kHandleLight) << "changing the handle alone draws nothing";
    editor->knob0->setDirty(true);
    editor->idle();
    EXPECT_EQ(px(27 + 18 - 1, 113 + 4 - 1), panelPixel(27 + 18 - 1, 113 + 4 - 1));
    editor->knob0->setHandleBitmap(editor->handle);
    missing->forget();
}

TEST_F(OpenEditor, SwitchShowsUpperHalfAtZeroAndLowerHalfOtherwise) {
    for (float value : {0.0f, 1.0f, 0.5f, 0.0f}) {
        editor->button->setValue(value);
        editor->idle();
        const CPixel expected = value == 0.0f ? kStripOff : kStripOn;
        EXPECT_EQ(px(16, 22), expected) << value;
        EXPECT_EQ(px(27, 31), expected) << value;
        EXPECT_EQ(px(28, 31), panelPixel(28, 31));
    }
}

TEST_F(OpenEditor, ReadoutFillsOutlinesAndWritesCentredTextOnePixelIn) {
    editor->display->setValue(0.5f);  // "50%"
    editor->idle();
    EXPECT_EQ(px(173, 27), 0u);  // outline in the frame colour
    EXPECT_EQ(px(210, 43), 0u);
    EXPECT_EQ(px(172, 27), panelPixel(172, 27));
    EXPECT_EQ(px(208, 29), kBackColour);

    // Ink: pixels at least half way from the back colour to the text colour.
    int inkLeft = 999, inkTop = 999, inkBottom = -1, solid = 0;
    for (int y = 28; y < 43; ++y) {
        for (int x = 174; x < 210; ++x) {
            if (px(x, y) == kTextColour) ++solid;
            if (((px(x, y) >> 16) & 0xff) > (0xae + 0x66) / 2) continue;
            inkLeft = std::min(inkLeft, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    }
    EXPECT_GE(inkLeft, 174);  // one pixel in from the left edge
    EXPECT_LE(inkLeft, 175);
    // Digits of a 10-pixel cell centred in 17 rows: 6 rows tall, standing on the baseline at 38.
    EXPECT_EQ(inkBottom, 37);
    EXPECT_EQ(inkTop, 32);
    EXPECT_GE(solid, 12) << "stems should be solid, not only grey";
}

TEST_F(OpenEditor, TextIsAntiAliasedInTheFontColour) {
    editor->display->setValue(0.88f);
    editor->display->setFontColor({150, 80, 80, 0});
    editor->idle();
    int partial = 0, solid = 0;
    for (int y = 28; y < 43; ++y)
        for (int x = 174; x < 210; ++x) {
            if (px(x, y) == 0x965050) ++solid;
            else if (px(x, y) != kBackColour) ++partial;
        }
    EXPECT_GE(solid, 8);
    EXPECT_GE(partial, 8);
}

TEST_F(OpenEditor, SplashScreenShowsModallyAndHidesOnTheNextClick) {
    click(60, 20);
    EXPECT_EQ(editor->splash->getValue(), 1.0f);
    EXPECT_EQ(px(167, 25), kAboutPaper);
    EXPECT_EQ(px(200, 35), kAboutInk);
    EXPECT_EQ(px(294, 64), kAboutPaper);
    EXPECT_EQ(px(295, 64), panelPixel(295, 64));

    // Modal: the switch under the mouse gets nothing, and a read-out change stays underneath.
    click(20, 25);
    EXPECT_EQ(editor->button->getValue(), 0.0f);
    editor->display->setValue(0.3f);
    editor->idle();
    EXPECT_EQ(px(180, 35), kAboutInk);

    click(60, 20);  // outside the picture: ignored
    EXPECT_EQ(editor->splash->getValue(), 1.0f);
    click(200, 50);  // on the picture: hides it
    EXPECT_EQ(editor->splash->getValue(), 0.0f);
    EXPECT_EQ(px(208, 29), kBackColour);
    EXPECT_EQ(px(167, 25), panelPixel(167, 25));

    ASSERT_EQ(editor->calls.size(), 2u);
    EXPECT_EQ(editor->calls[0].tag, 10);
    EXPECT_EQ(editor->calls[1].tag, 10);
    EXPECT_TRUE(effect.hostEvents().empty());
}

// ---- gestures ---------------------------------------------------------------------------------

TEST_F(OpenEditor, LinearDragMovesByPixelsRightPlusUp) {
    struct Case {
        const char* what;
        CPoint move;
        std::int32_t buttons;
        float expected;
    };
    const Case cases[] = {
        {"100 up", {0, -100}, kLButton, 1.0f},
        {"50 right, 50 up", {50, -50}, kLButton, 1.0f},
        {"40 down", {0, 40}, kLButton, 0.3f},
        {"150 up with Shift", {0, -150}, kLButton | kShift, 1.0f},
        {"30 right with Shift", {30, 0}, kLButton | kShift, 0.6f},
        {"far down clamps", {-400, 400}, kLButton, 0.0f},
    };
    for (const Case& c : cases) {
        editor->knob0->setValue(0.5f);
        drag(kKnob0Centre, {kKnob0Centre.h + c.move.h, kKnob0Centre.v + c.move.v}, c.buttons);
        EXPECT_NEAR(editor->knob0->getValue(), c.expected, 1e-5f) << c.what;
        EXPECT_NEAR(effect.params[0], c.expected, 1e-5f) << c.what;
    }
}

TEST_F(OpenEditor, ShiftChangedMidDragKeepsTheKnobWhereItIs) {
    editor->knob0->setValue(0.5f);
    frame->onMouseDown(kKnob0Centre, kLButton);
    frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - 20}, kLButton);  // +0.1
    frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - 20}, kLButton | kShift);
    EXPECT_NEAR(editor->knob0->getValue(), 0.6f, 1e-5f);
    frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - 50}, kLButton | kShift);  // +30/300
    frame->onMouseUp({kKnob0Centre.h, kKnob0Centre.v - 50}, kShift);
    EXPECT_NEAR(editor->knob0->getValue(), 0.7f, 1e-5f);
}

TEST_F(OpenEditor, CircularModeFollowsThePointersAngle) {
    struct Case {
        VstInt32 mode;
        std::int32_t buttons;
        CPoint press, release;
        float expected;
    };
    const CPoint top{kKnob0Centre.h, kKnob0Centre.v - 15};
    const CPoint right{kKnob0Centre.h + 15, kKnob0Centre.v};
    const CPoint left{kKnob0Centre.h - 15, kKnob0Centre.v};
    const Case cases[] = {
        {kLinearMode, kLButton | kAlt, top, top, 0.5f},       // Alt swaps to circular
        {kLinearMode, kLButton | kAlt, top, right, 5.0f / 6.0f},
        {kCircularMode, kLButton, left, left, 1.0f / 6.0f},
        {kRelativCircularMode, kLButton, right, right, 5.0f / 6.0f},
        {kCircularMode, kLButton | kAlt, top, {top.h, top.v - 30}, 0.65f},  // Alt swaps to linear
    };
    for (const Case& c : cases) {
        editor->setKnobMode(c.mode);
        editor->knob0->setValue(0.5f);
        drag(c.press, c.release, c.buttons);
        EXPECT_NEAR(editor->knob0->getValue(), c.expected, 1e-5f) << "mode " << c.mode;
    }
}

TEST_F(OpenEditor, CircularDragDoesNotJumpAcrossTheGap) {
    editor->setKnobMode(kCircularMode);
    editor->knob0->setValue(0.5f);
    frame->onMouseDown({kKnob0Centre.h + 15, kKnob0Centre.v + 12}, kLButton);  // near the end
    EXPECT_GT(editor->knob0->getValue(), 0.9f);
    frame->onMouseMoved({kKnob0Centre.h - 15, kKnob0Centre.v + 12}, kLButton);  // across the gap
    frame->onMouseUp({kKnob0Centre.h - 15, kKnob0Centre.v + 12}, 0);
    EXPECT_EQ(editor->knob0->getValue(), 1.0f);
}

TEST_F(OpenEditor, DragIsWrappedInBeginAndEndEdit) {
    editor->knob0->setValue(0.5f);
    frame->onMouseDown(kKnob0Centre, kLButton);
    EXPECT_EQ(effect.hostEvents(), (std::vector<HostEvent>{{audioMasterBeginEdit, 0, 0.0f}}));
    EXPECT_TRUE(editor->calls.empty()) << "a press in linear mode changes nothing yet";
    frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - 20}, kLButton);
    frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - 40}, kLButton);
    frame->onMouseUp({kKnob0Centre.h, kKnob0Centre.v - 40}, 0);
    const auto events = effect.hostEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].opcode, audioMasterAutomate);
    EXPECT_NEAR(events[1].value, 0.6f, 1e-5f);
    EXPECT_NEAR(events[2].value, 0.7f, 1e-5f);
    EXPECT_EQ(events[3], (HostEvent{audioMasterEndEdit, 0, 0.0f}));
    for (const auto& call : editor->calls) EXPECT_TRUE(call.withContext);
}

TEST_F(OpenEditor, DragRedrawsTheKnobBeforeAnyIdle) {
    editor->knob0->setValue(0.0f);
    editor->idle();
    drag(kKnob0Centre, {kKnob0Centre.h, kKnob0Centre.v - 200});
    EXPECT_EQ(px(27 + 28 - 1, 113 + 28 - 1), kHandleLight);  // value 1
}

TEST_F(OpenEditor, ControlClickSetsTheDefaultAndNotifies) {
    editor->knob0->setValue(0.9f);
    click(kKnob0Centre.h, kKnob0Centre.v, kLButton | kControl);
    EXPECT_EQ(editor->knob0->getValue(), 0.5f);
    ASSERT_EQ(editor->calls.size(), 1u);
    EXPECT_EQ(effect.params[0], 0.5f);
    EXPECT_EQ(hostEventsFor(audioMasterAutomate).size(), 1u);
}

TEST_F(OpenEditor, OtherButtonsDoNotTurnKnobsOrSwitches) {
    editor->knob0->setValue(0.5f);
    drag(kKnob0Centre, {kKnob0Centre.h, kKnob0Centre.v - 50}, kRButton);
    click(20, 25, kRButton);
    EXPECT_EQ(editor->knob0->getValue(), 0.5f);
    EXPECT_EQ(editor->button->getValue(), 0.0f);
    EXPECT_TRUE(effect.hostEvents().empty());
}

TEST_F(OpenEditor, ArrowKeysStepTheLastAddedKnobWithoutDrawing) {
    struct Case {
        unsigned char virt;
        unsigned char modifier;
        float start, expected;
    };
    const Case cases[] = {
        {VKEY_UP, 0, 0.5f, 0.6f},    {VKEY_RIGHT, 0, 0.5f, 0.6f},
        {VKEY_DOWN, 0, 0.5f, 0.4f},  {VKEY_LEFT, MODIFIER_SHIFT, 0.5f, 0.49f},
        {VKEY_UP, 0, 0.95f, 1.0f},   {VKEY_DOWN, MODIFIER_SHIFT, 0.005f, 0.0f},
    };
    for (const Case& c : cases) {
        editor->knob1->setValue(c.start);
        editor->idle();
        editor->calls.clear();
        const std::vector<CPixel> before(frame->getPixels(), frame->getPixels() + 340 * 200);
        VstKeyCode key{0, c.virt, c.modifier};
        EXPECT_TRUE(editor->onKeyDown(key));
        EXPECT_NEAR(editor->knob1->getValue(), c.expected, 1e-6f);
        ASSERT_EQ(editor->calls.size(), 1u);
        EXPECT_EQ(editor->calls[0].tag, 1);
        EXPECT_FALSE(editor->calls[0].withContext);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), frame->getPixels()));
        EXPECT_TRUE(editor->knob1->isDirty());
    }
    EXPECT_TRUE(hostEventsFor(audioMasterBeginEdit).empty());
    VstKeyCode other{'a', 0, 0};
    EXPECT_FALSE(editor->onKeyDown(other));
    EXPECT_EQ(editor->knob0->getValue(), 0.0f);
}

TEST_F(OpenEditor, SwitchToggleFollowsTheIntegerPart) {
    struct Case {
        float start, expected;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.5f, 1.0f}, Case{1.5f, 0.0f}}) {
        editor->button->setValue(c.start);
        editor->calls.clear();
        effect.clearHostEvents();
        click(20, 25);
        EXPECT_EQ(editor->button->getValue(), c.expected) << c.start;
        EXPECT_EQ(editor->calls.size(), 1u);
        EXPECT_EQ(effect.hostEvents(), (std::vector<HostEvent>{{audioMasterAutomate, 6, c.expected}}));
    }
}

TEST(Frame, LaterViewsGetPressesFirst) {
    CFrame frame({0, 0, 40, 40}, nullptr, nullptr);
    auto* below = new COnOffButton({0, 0, 20, 20}, nullptr, 1, nullptr);
    auto* above = new COnOffButton({10, 10, 30, 30}, nullptr, 2, nullptr);
    frame.addView(below);
    frame.addView(above);
    frame.onMouseDown({15, 15}, kLButton);
    frame.onMouseUp({15, 15}, 0);
    EXPECT_EQ(above->getValue(), 1.0f);
    EXPECT_EQ(below->getValue(), 0.0f);
    frame.onMouseDown({5, 5}, kLButton);
    EXPECT_EQ(below->getValue(), 1.0f);
}

// ---- idle, dirty flags and threads ------------------------------------------------------------

TEST_F(OpenEditor, SettersAndPostUpdateDrawNothingUntilIdle) {
    editor->knob0->setValue(0.5f);
    editor->idle();
    effect.setParameter(0, 1.0f);  // the editor's setParameter: setters and postUpdate
    EXPECT_EQ(px(27 + 18 - 1, 113 + 4 - 1), kHandleLight);
    EXPECT_TRUE(editor->knob0->isDirty());
    editor->idle();
    EXPECT_FALSE(editor->knob0->isDirty());
    EXPECT_EQ(px(27 + 28 - 1, 113 + 28 - 1), kHandleLight);
    EXPECT_EQ(px(27 + 18 - 1, 113 + 4 - 1), panelPixel(27 + 18 - 1, 113 + 4 - 1));
}

TEST_F(OpenEditor, SettersFromAnotherThreadWhileTheWindowDraws) {
    CBitmap* other = new CBitmap(kHandleId);
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            const float v = static_cast<float>(i % 101) / 100.0f;
            editor->knob0->setValue(v);
            editor->display->setValue(v);
            editor->display->setFontColor(i % 2 ? CColor{150, 80, 80, 0} : kReadoutText);
            editor->knob1->setHandleBitmap(i % 2 ? other : editor->handle);
            editor->knob1->setDirty(true);
            editor->postUpdate();
        }
    });
    for (int i = 0; i < 300; ++i) {
        editor->idle();
        frame->onMouseDown(kKnob0Centre, kLButton);
        frame->onMouseMoved({kKnob0Centre.h, kKnob0Centre.v - i % 7}, kLButton);
        frame->onMouseUp({kKnob0Centre.h, kKnob0Centre.v - i % 7}, 0);
    }
    stop = true;
    automation.join();
    // Once the other thread is quiet, one idle brings the window up to date.
    editor->knob0->setValue(1.0f);
    editor->idle();
    EXPECT_EQ(px(27 + 28 - 1, 113 + 28 - 1), kHandleLight);
    editor->knob1->setHandleBitmap(editor->handle);
    other->forget();
}
