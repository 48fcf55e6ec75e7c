// The editor of PektChorus.clap in a real X window (Xvfb under scripts/with-display), run the way
// a CLAP host runs it: the instance registers a timer and its X connection's descriptor, and the
// host calls on_fd when the descriptor is readable and on_timer on time. Clicks and drags reach
// the host as output events; a drag inside a gesture.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/clap_fixture.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include "tests/support/x11_host_window.h"

namespace {

// The host's event loop: on_fd while the instance's descriptor is readable, on_timer for each
// timer; until `done` holds or five seconds pass.
bool runHostLoop(ClapPlugin& p, const std::function<bool()>& done, bool timers = true) {
    const auto* fdSupport = p.instance.extension<clap::PluginPosixFdSupport>(clap::kExtPosixFdSupport);
    const auto* timerSupport = p.instance.extension<clap::PluginTimerSupport>(clap::kExtTimerSupport);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& [fd, flags] : p.host.fds) {
            pollfd watched{fd, POLLIN, 0};
            if (poll(&watched, 1, 5) > 0) fdSupport->onFd(p.instance.get(), fd, clap::kPosixFdRead);
        }
        if (timers)
            for (const auto& [id, period] : p.host.timers) timerSupport->onTimer(p.instance.get(), id);
        if (done()) return true;
    }
    return false;
}

struct Opened {
    HostWindow window;
    ClapPlugin p;
    Window child = 0;

    Opened(double scale, int expectWidth, int expectHeight) : window(800, 500) {
        if (!window.display) return;
        const clap::PluginGui* gui = p.instance.gui();
        EXPECT_TRUE(gui->create(p.instance.get(), "x11", false));
        if (scale > 0.0) {
            EXPECT_TRUE(gui->setScale(p.instance.get(), scale));
        }
        std::uint32_t width = 0, height = 0;
        EXPECT_TRUE(gui->getSize(p.instance.get(), &width, &height));
        EXPECT_EQ((std::vector<std::uint32_t>{width, height}),
                  (std::vector<std::uint32_t>{static_cast<std::uint32_t>(expectWidth), static_cast<std::uint32_t>(expectHeight)}));
        clap::Window parent{};
        parent.api = "x11";
        parent.x11 = window.window;
        EXPECT_TRUE(gui->setParent(p.instance.get(), &parent));
        EXPECT_TRUE(gui->show(p.instance.get()));
        const auto children = window.children();
        EXPECT_EQ(children.size(), 1u);
        if (children.size() != 1u) return;
        child = children[0];
        XWindowAttributes attributes{};
        XGetWindowAttributes(window.display, child, &attributes);
        EXPECT_EQ((std::vector<int>{attributes.width, attributes.height}), (std::vector<int>{expectWidth, expectHeight}));
    }
};

// The events the instance hands over in a flush, which it asked the host for.
std::vector<ClapSentEvent> flushed(ClapPlugin& p) {
    EXPECT_GE(p.host.count("request_flush"), 1u);
    ClapEventSink sink;
    p.instance.flush(nullptr, &sink);
    return sink.sent;
}

}  // namespace

TEST(ClapEditorX11, OpensInTheHostWindowRunByTheHostsLoopAndTellsTheHost) {
    unsetenv("PEKTCHORUS_UI_SCALE");
    unsetenv("GDK_SCALE");
    Opened o(0.0, 340, 200);
    if (!o.window.display) {
        if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
        GTEST_SKIP() << "no X display (run through scripts/with-display)";
    }
    ASSERT_NE(o.child, 0u);
    ClapPlugin& p = o.p;
    EXPECT_EQ(p.host.timers.size(), 1u);
    ASSERT_EQ(p.host.fds.size(), 1u);
    EXPECT_EQ(p.host.fds.begin()->second, clap::kPosixFdRead);

    // The picture arrives: the read-out panel's light blue.
    EXPECT_TRUE(runHostLoop(p, [&] { return o.window.pixel(o.child, 168, 26) == 0xb1e7ecu; }));

    // A click on the On LED, delivered through the descriptor alone: Bypass on, one value event.
    p.host.clearCalls();
    o.window.click(o.child, 22, 27);
    EXPECT_TRUE(runHostLoop(p, [&] { return p.instance.value("Bypass") == 1.0; }, false));
    std::vector<ClapSentEvent> sent = flushed(p);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, clap::kEventParamValue);
    EXPECT_EQ(sent[0].param, p.instance.paramId("Bypass"));
    EXPECT_EQ(sent[0].value, 1.0);

    // A drag on the Mix knob: begin, values, end, all for Mix; the last value is Mix's.
    p.host.clearCalls();
    const int x = 45, y = 131;  // the Mix knob's centre
    o.window.sendButton(o.child, ButtonPress, x, y, 0);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = o.child;
    motion.xmotion.x = x;
    motion.xmotion.y = y - 40;
    motion.xmotion.state = Button1Mask;
    XSendEvent(o.window.display, o.child, True, PointerMotionMask, &motion);
    o.window.sendButton(o.child, ButtonRelease, x, y - 40, Button1Mask);
    EXPECT_TRUE(runHostLoop(p, [&] { return p.instance.value("Mix") > 0.25; }));
    // The processing host gets them in its next block instead of a flush.
    p.instance.activate(44100.0);
    float left[32] = {}, right[32] = {};
    float* channels[2] = {left, right};
    ClapEventSink sink;
    p.instance.process(channels, channels, 32, nullptr, &sink);
    sent = sink.sent;
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front().type, clap::kEventParamGestureBegin);
    EXPECT_EQ(sent.back().type, clap::kEventParamGestureEnd);
    for (const ClapSentEvent& e : sent) EXPECT_EQ(e.param, p.instance.paramId("Mix"));
    EXPECT_EQ(sent[sent.size() - 2].type, clap::kEventParamValue);
    EXPECT_EQ(sent[sent.size() - 2].value, p.instance.value("Mix"));

    // Destroyed: the window is gone, and so are the timer and the descriptor.
    p.instance.gui()->destroy(p.instance.get());
    EXPECT_TRUE(o.window.children().empty());
    EXPECT_TRUE(p.host.timers.empty());
    EXPECT_TRUE(p.host.fds.empty());
}

// The host's scale from set_scale takes the place of a VST 2 host's announced scale: the size
// for it, and a window of that size; the user's own setting still wins.
TEST(ClapEditorX11, TheHostsScaleGivesTheSizeAndTheWindow) {
    unsetenv("GDK_SCALE");
    unsetenv("PEKTCHORUS_UI_SCALE");
    {
        Opened o(2.0, 680, 400);
        if (!o.window.display) {
            if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
            GTEST_SKIP() << "no X display (run through scripts/with-display)";
        }
        EXPECT_NE(o.child, 0u);
        EXPECT_TRUE(o.p.host.calls().size() >= 2u);
    }
    {
        Opened o(1.5, 510, 300);
        EXPECT_NE(o.child, 0u);
    }
    setenv("PEKTCHORUS_UI_SCALE", "1", 1);
    {
        Opened o(2.0, 340, 200);
        EXPECT_NE(o.child, 0u);
    }
    unsetenv("PEKTCHORUS_UI_SCALE");
}
