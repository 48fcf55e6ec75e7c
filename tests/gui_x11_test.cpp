// The X11 back end in a real X server (Xvfb under scripts/with-display): the editor's window as a
// child of a host window, its pixels on the screen, a click and a key through the server, and
// closing cleanly however often and in whatever order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/toolkit_test_editor.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include <X11/keysym.h>

#include "tests/support/x11_host_window.h"

using namespace toolkit_test;

namespace {

bool displayRequired() { return std::getenv("PEKT_REQUIRE_DISPLAY") != nullptr; }

// Gives the editor idle calls, as a host's timer does, until the condition holds or time is up.
bool idleUntil(TestEditor* editor, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        editor->idle();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class X11Editor : public testing::Test {
protected:
    void SetUp() override {
        if (!host.display) {
            if (displayRequired()) FAIL() << "no X display";
            GTEST_SKIP() << "no X display (run through scripts/with-display)";
        }
        editor = new TestEditor(&effect);
        editor->setKnobMode(kLinearMode);
    }

    HostWindow host;
    TestEffect effect;
    TestEditor* editor = nullptr;
};

}  // namespace

TEST_F(X11Editor, OpensInsideTheHostWindowShowsItsPixelsAndTakesAClickAndAKey) {
    ASSERT_EQ(editor->open(host.parent()), 1);
    ASSERT_TRUE(editor->getFrame()->hasWindow());
    ASSERT_EQ(host.children().size(), 1u);
    const Window child = host.children()[0];
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(host.display, child, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 340);
    EXPECT_EQ(attributes.height, 200);

    // The handle at value 0 and the panel around it, read back from the server.
    const int handleX = 27 + 8 - 1, handleY = 113 + 28 - 1;
    EXPECT_TRUE(idleUntil(editor, [&] { return host.pixel(child, handleX, handleY) == kHandleLight; }));
    EXPECT_EQ(host.pixel(child, 5, 190), panelPixel(5, 190));
    EXPECT_EQ(host.pixel(child, 339, 199), panelPixel(339, 199));
    EXPECT_EQ(host.pixel(child, 20, 25), kStripOff);

    host.sendButton(child, ButtonPress, 20, 25, 0);
    host.sendButton(child, ButtonRelease, 20, 25, Button1Mask);
    EXPECT_TRUE(idleUntil(editor, [&] { return host.pixel(child, 20, 25) == kStripOn; }));
    EXPECT_EQ(editor->button->getValue(), 1.0f);
    EXPECT_EQ(effect.params[6], 1.0f);

    // A drag on the knob: press, move 100 pixels up, release.
    host.sendButton(child, ButtonPress, 45, 131, 0);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = child;
    motion.xmotion.x = 45;
    motion.xmotion.y = 31;
    motion.xmotion.state = Button1Mask;
    XSendEvent(host.display, child, True, PointerMotionMask, &motion);
    host.sendButton(child, ButtonRelease, 45, 31, Button1Mask);
    EXPECT_TRUE(idleUntil(editor, [&] { return editor->knob0->getValue() == 0.5f; }));
    const auto events = effect.hostEvents();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3].opcode, audioMasterBeginEdit);
    EXPECT_EQ(events.back().opcode, audioMasterEndEdit);

    host.sendKey(child, XK_Up);
    EXPECT_TRUE(idleUntil(editor, [&] { return editor->knob1->getValue() > 0.05f; }));
    EXPECT_NEAR(editor->knob1->getValue(), 0.1f, 1e-6f);

    // Any other key is the host's: it arrives at the host's window, and no knob moves.
    XSelectInput(host.display, host.window, KeyPressMask);
    host.sendKey(child, XK_space);
    XEvent passed{};
    EXPECT_TRUE(idleUntil(editor, [&] {
        XSync(host.display, False);
        return XCheckTypedWindowEvent(host.display, host.window, KeyPress, &passed) == True;
    }));
    EXPECT_EQ(XLookupKeysym(&passed.xkey, 0), static_cast<KeySym>(XK_space));
    EXPECT_NEAR(editor->knob1->getValue(), 0.1f, 1e-6f);

    editor->close();
    XSync(host.display, False);
    EXPECT_TRUE(host.children().empty());
}

TEST_F(X11Editor, ManyInstancesOpenAndCloseRepeatedly) {
    std::vector<std::unique_ptr<HostWindow>> hosts;
    std::vector<std::unique_ptr<TestEffect>> effects;
    std::vector<TestEditor*> editors;
    for (int i = 0; i < 4; ++i) {
        hosts.push_back(std::make_unique<HostWindow>());
        ASSERT_NE(hosts.back()->display, nullptr);
        effects.push_back(std::make_unique<TestEffect>());
        editors.push_back(new TestEditor(effects.back().get()));
    }
    const auto bitmapsBefore = CBitmap::liveCount();
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(editors[i]->open(hosts[i]->parent()), 1) << "round " << round << ", editor " << i;
        for (int i = 0; i < 4; ++i) {
            editors[i]->knob0->setValue(0.1f * round);
            editors[i]->idle();
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(hosts[i]->children().size(), 1u) << "round " << round << ", editor " << i;
            editors[i]->close();
        }
    }
    for (auto& h : hosts) XSync(h->display, False);
    for (auto& h : hosts) EXPECT_TRUE(h->children().empty());
    EXPECT_EQ(CBitmap::liveCount(), bitmapsBefore);
}

TEST_F(X11Editor, SurvivesTheHostDestroyingItsWindowFirst) {
    ASSERT_EQ(editor->open(host.parent()), 1);
    editor->idle();
    XDestroyWindow(host.display, host.window);
    XSync(host.display, False);
    host.window = 0;
    editor->knob0->setValue(1.0f);
    editor->idle();  // draws into a window that is gone: the error is ours to swallow
    editor->idle();
    editor->close();
    SUCCEED();
}

TEST(X11NoDisplay, TheEditorDoesNotOpen) {
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":9999", 1);
    TestEffect effect;
    auto* editor = new TestEditor(&effect);
    EXPECT_EQ(editor->open(reinterpret_cast<void*>(std::uintptr_t{0x400001})), 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    editor->close();
    EXPECT_EQ(editor->open(nullptr), 1) << "a frame in memory needs no display";
    editor->close();
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
    else unsetenv("DISPLAY");
}
