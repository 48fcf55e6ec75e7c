// The editor of PektChorus.vst3 as a view in a real X window (Xvfb under scripts/with-display),
// run the way a Linux VST 3 host runs it: the view finds the host's run loop through the plug
// frame and registers a timer and its X connection's descriptor there; the host's loop serves
// them. Clicks and drags reach the host as begin, perform and end edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/vst3_fixture.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include "tests/support/x11_host_window.h"

using namespace vst3_test;

namespace {

bool noDisplay(const HostWindow& window) { return window.display == nullptr; }

#define PEKT_NEED_DISPLAY(window)                                                  \
    if (noDisplay(window)) {                                                       \
        if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";         \
        GTEST_SKIP() << "no X display (run through scripts/with-display)";         \
    }

// A view of a fresh instance, its frame and the host's window.
struct Editor {
    HostWindow window{800, 500};
    Vst3Plugin p;
    PlugFrame frame;
    IPlugView* view = nullptr;
    Window child = 0;

    Editor() {
        view = p.instance.controller->createView("editor");
        EXPECT_NE(view, nullptr);
        if (view) view->setFrame(&frame);
    }
    ~Editor() {
        if (!view) return;
        view->removed();
        view->setFrame(nullptr);
        view->release();
    }
    ViewRect size() const {
        ViewRect rect{};
        EXPECT_EQ(view->getSize(&rect), kResultOk);
        return rect;
    }
    tresult attach() {
        const tresult result = view->attached(window.parent(), kPlatformTypeX11);
        const auto children = window.children();
        if (children.size() == 1u) child = children[0];
        return result;
    }
    std::vector<int> childSize() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(window.display, child, &attributes);
        return {attributes.width, attributes.height};
    }
    bool run(const std::function<bool()>& done) { return frame.loop.run(done); }
};

std::vector<char> kinds(const std::vector<Edit>& edits) {
    std::vector<char> out;
    for (const Edit& e : edits) out.push_back(e.kind);
    return out;
}

}  // namespace

TEST(Vst3EditorX11, OpensInTheHostWindowRunByTheHostsLoopAndTellsTheHost) {
    unsetenv("PEKTCHORUS_UI_SCALE");
    unsetenv("GDK_SCALE");
    Editor e;
    PEKT_NEED_DISPLAY(e.window);
    ASSERT_NE(e.view, nullptr);
    EXPECT_EQ(e.view->isPlatformTypeSupported(kPlatformTypeX11), kResultTrue);
    EXPECT_NE(e.view->isPlatformTypeSupported("HWND"), kResultTrue);
    EXPECT_NE(e.view->isPlatformTypeSupported("NSView"), kResultTrue);
    EXPECT_EQ(e.view->canResize(), kResultFalse);

    // The size is known before the view is attached.
    const ViewRect before = e.size();
    EXPECT_EQ((std::vector<int>{before.right - before.left, before.bottom - before.top}), (std::vector<int>{340, 200}));
    ASSERT_EQ(e.attach(), kResultOk);
    ASSERT_NE(e.child, 0u);
    EXPECT_EQ(e.childSize(), (std::vector<int>{340, 200}));
    EXPECT_EQ(e.frame.loop.timers.size(), 1u);
    ASSERT_EQ(e.frame.loop.handlers.size(), 1u);

    // The picture arrives: the read-out panel's light blue.
    EXPECT_TRUE(e.run([&] { return e.window.pixel(e.child, 168, 26) == 0xb1e7ecu; }));
    EXPECT_GT(e.frame.loop.timerCalls, 0);

    // A click on the On LED: Bypass on, told as one edit of its own.
    ComponentHandler& handler = e.p.instance.handler;
    handler.edits.clear();
    e.window.click(e.child, 22, 27);
    EXPECT_TRUE(e.run([&] { return e.p.instance.value("Bypass") == 1.0 && handler.edits.size() >= 3; }));
    const ParamID bypass = e.p.instance.id("Bypass");
    EXPECT_EQ(handler.edits, (std::vector<Edit>{{'b', bypass, 0.0}, {'p', bypass, 1.0}, {'e', bypass, 0.0}}));

    // A drag on the Mix knob: begin, values, end, all for Mix; the last value is Mix's.
    handler.edits.clear();
    const int x = 45, y = 131;  // the Mix knob's centre
    e.window.sendButton(e.child, ButtonPress, x, y, 0);
    e.window.sendMotion(e.child, x, y - 40, Button1Mask);
    e.window.sendButton(e.child, ButtonRelease, x, y - 40, Button1Mask);
    EXPECT_TRUE(e.run([&] { return !handler.edits.empty() && handler.edits.back().kind == 'e'; }));
    const std::vector<char> seen = kinds(handler.edits);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 'b');
    EXPECT_EQ(seen.back(), 'e');
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], 'p');
    const ParamID mix = e.p.instance.id("Mix");
    for (const Edit& edit : handler.edits) EXPECT_EQ(edit.id, mix);
    EXPECT_EQ(handler.edits[handler.edits.size() - 2].value, e.p.instance.value("Mix"));
    EXPECT_GT(e.p.instance.value("Mix"), 0.25);

    // Removed: the window is gone, and so are the timer and the descriptor handler, with the
    // references the host held.
    EXPECT_EQ(e.view->removed(), kResultOk);
    EXPECT_TRUE(e.window.children().empty());
    EXPECT_TRUE(e.frame.loop.timers.empty());
    EXPECT_TRUE(e.frame.loop.handlers.empty());
    // And attached again, it comes back.
    ASSERT_EQ(e.attach(), kResultOk);
    EXPECT_EQ(e.window.children().size(), 1u);
}

// The host's content scale feeds the editor's scale precedence: the size before attaching, the
// window, and a change while open, which the view answers with a resize request.
TEST(Vst3EditorX11, TheHostsContentScaleGivesTheSizeAndTheWindow) {
    unsetenv("GDK_SCALE");
    unsetenv("PEKTCHORUS_UI_SCALE");
    struct Case {
        float scale;
        int width, height;
        const char* userScale;  // PEKTCHORUS_UI_SCALE, which wins over the host's
    };
    const Case cases[] = {{2.0f, 680, 400, nullptr}, {1.5f, 510, 300, nullptr}, {1.0f, 340, 200, nullptr},
                          {2.0f, 340, 200, "1"}};
    for (const Case& c : cases) {
        if (c.userScale) setenv("PEKTCHORUS_UI_SCALE", c.userScale, 1);
        Editor e;
        PEKT_NEED_DISPLAY(e.window);
        void* support = nullptr;
        ASSERT_EQ(e.view->queryInterface(uidChars(IPlugViewContentScaleSupport::iid), &support), kResultOk);
        auto* scaling = static_cast<IPlugViewContentScaleSupport*>(support);
        EXPECT_EQ(scaling->setContentScaleFactor(c.scale), kResultOk) << c.scale;
        const ViewRect rect = e.size();
        EXPECT_EQ((std::vector<int>{rect.right, rect.bottom}), (std::vector<int>{c.width, c.height})) << c.scale;
        ASSERT_EQ(e.attach(), kResultOk);
        EXPECT_EQ(e.childSize(), (std::vector<int>{c.width, c.height})) << c.scale;
        scaling->release();
        unsetenv("PEKTCHORUS_UI_SCALE");
    }

    // Changed while open: the editor opens again at its new size and asks the frame for it.
    Editor e;
    PEKT_NEED_DISPLAY(e.window);
    ASSERT_EQ(e.attach(), kResultOk);
    void* support = nullptr;
    ASSERT_EQ(e.view->queryInterface(uidChars(IPlugViewContentScaleSupport::iid), &support), kResultOk);
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(support);
    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    ASSERT_FALSE(e.frame.resizes.empty());
    EXPECT_EQ(e.frame.resizes.back().right, 680);
    EXPECT_EQ(e.frame.resizes.back().bottom, 400);
    const auto children = e.window.children();
    ASSERT_EQ(children.size(), 1u);
    e.child = children[0];
    EXPECT_EQ(e.childSize(), (std::vector<int>{680, 400}));
    EXPECT_EQ(e.frame.loop.timers.size(), 1u);
    EXPECT_EQ(e.frame.loop.handlers.size(), 1u);
    EXPECT_NE(scaling->setContentScaleFactor(0.0f), kResultOk);
    scaling->release();
}

// The host may remove the view from inside one of the view's own run-loop calls, and the view
// must come through: nothing of it is used after its handlers are gone.
TEST(Vst3EditorX11, RemovedFromInsideItsOwnTimer) {
    Editor e;
    PEKT_NEED_DISPLAY(e.window);
    ASSERT_EQ(e.attach(), kResultOk);
    ASSERT_EQ(e.frame.loop.timers.size(), 1u);
    // A host timer that runs first and removes the view, then the view's own timer is due too.
    struct Remover final : HostObject<ITimerHandler> {
        IPlugView* view = nullptr;
        void PEKT_VST3_API onTimer() override {
            if (view) view->removed();
            view = nullptr;
        }
    } remover;
    remover.view = e.view;
    e.frame.loop.timers.insert(e.frame.loop.timers.begin(), {&remover, std::chrono::milliseconds(1), {}});
    e.frame.loop.run([&] { return remover.view == nullptr; });
    EXPECT_TRUE(e.window.children().empty());
    EXPECT_EQ(e.frame.loop.timers.size(), 1u);  // only the remover
    EXPECT_TRUE(e.frame.loop.handlers.empty());
    // Releasing the view inside its own callback: the view's handler holds it until it returns.
    ASSERT_EQ(e.attach(), kResultOk);
    ITimerHandler* viewTimer = e.frame.loop.timers.back().handler;
    e.view->removed();
    e.view->setFrame(nullptr);
    viewTimer->addRef();  // as a host holding the handler past the view's release
    e.view->release();
    e.view = nullptr;
    viewTimer->onTimer();  // nothing open: no call reaches a closed editor
    viewTimer->release();
}

// Without the host's run loop, or in a window of another kind, the view does not open: a window
// that would never be drawn is worse than none.
TEST(Vst3EditorX11, RefusedWhereItCouldNotRun) {
    Editor e;
    PEKT_NEED_DISPLAY(e.window);
    struct NoLoopFrame final : HostObject<IPlugFrame> {
        tresult PEKT_VST3_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
    } bare;
    e.view->setFrame(&bare);
    EXPECT_NE(e.view->attached(e.window.parent(), kPlatformTypeX11), kResultOk);
    e.view->setFrame(nullptr);
    EXPECT_NE(e.view->attached(e.window.parent(), kPlatformTypeX11), kResultOk);
    e.view->setFrame(&e.frame);
    EXPECT_NE(e.view->attached(e.window.parent(), "HWND"), kResultOk);
    EXPECT_NE(e.view->attached(nullptr, kPlatformTypeX11), kResultOk);
    EXPECT_TRUE(e.window.children().empty());
    EXPECT_TRUE(e.frame.loop.timers.empty());
    // A second view of the same instance cannot open while the first is open.
    ASSERT_EQ(e.attach(), kResultOk);
    IPlugView* second = e.p.instance.controller->createView("editor");
    ASSERT_NE(second, nullptr);
    PlugFrame otherFrame;
    second->setFrame(&otherFrame);
    HostWindow otherWindow(400, 300);
    EXPECT_NE(second->attached(otherWindow.parent(), kPlatformTypeX11), kResultOk);
    EXPECT_TRUE(otherFrame.loop.timers.empty());
    second->release();
    EXPECT_EQ(e.window.children().size(), 1u);
}
