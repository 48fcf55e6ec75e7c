// The editor in a real X window (Xvfb under scripts/with-display), through the loaded plug-in:
// it opens as a 340 x 200 child of the host's window, the screen shows exactly the picture the
// editor drew, a click on the On LED reaches the host, and it closes cleanly, repeatedly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/plugin_host.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class HostWindow {
public:
    HostWindow() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 260, 0, 0, 0x000000);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        if (!display) return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    std::vector<Window> children() const {
        XSync(display, False);
        Window root = 0, parentWindow = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (XQueryTree(display, window, &root, &parentWindow, &list, &count)) {
            out.assign(list, list + count);
            if (list) XFree(list);
        }
        return out;
    }

    // The child window's pixels as the server has them, 0x00RRGGBB (Xvfb's 24-bit TrueColor).
    std::vector<CPixel> screenshot(Window child, int width, int height) const {
        std::vector<CPixel> out;
        XImage* image = XGetImage(display, child, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(static_cast<CPixel>(XGetPixel(image, x, y) & 0xffffff));
        XDestroyImage(image);
        return out;
    }

    void click(Window child, int x, int y) const {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = child;
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            XSendEvent(display, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XSync(display, False);
    }

    Display* display = nullptr;
    Window window = 0;
};

// Idle calls as a host's timer gives them, until the condition holds or five seconds pass.
bool idleUntil(PluginInstance& plugin, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        plugin.dispatch(effEditIdle);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TEST(EditorX11, ShowsItsPictureInsideTheHostWindowTakesAClickAndClosesRepeatedly) {
    HostWindow host;
    if (!host.display) {
        if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
        GTEST_SKIP() << "no X display (run through scripts/with-display)";
    }
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    auto* editor = static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, host.parent()), 1);
        const CFrame* frame = editor->getFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->hasWindow());
        const auto children = host.children();
        ASSERT_EQ(children.size(), 1u);
        const Window child = children[0];
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(host.display, child, &attributes));
        EXPECT_EQ((std::vector<int>{attributes.x, attributes.y, attributes.width, attributes.height}),
                  (std::vector<int>{0, 0, 340, 200}));

        // The screen shows the editor's own picture, pixel for pixel: panel, knobs, LEDs, text.
        auto shown = [&] {
            const std::vector<CPixel> expected(frame->getPixels(), frame->getPixels() + 340 * 200);
            return host.screenshot(child, 340, 200) == expected;
        };
        EXPECT_TRUE(idleUntil(plugin, shown));
        const std::vector<CPixel> screen = host.screenshot(child, 340, 200);
        ASSERT_EQ(screen.size(), 340u * 200u);
        EXPECT_EQ(screen[26 * 340 + 168], 0xb1e7ecu);  // the light-blue read-out panel
        EXPECT_EQ(screen[27 * 340 + 173], ChorusEditor::panelColor.packed());

        // A click on the On LED bypasses the effect and tells the host.
        plugin.host().clearCalls();
        const float onBefore = 1.0f - plugin.getParameter(6);
        host.click(child, 22, 27);
        EXPECT_TRUE(idleUntil(plugin, [&] { return plugin.getParameter(6) == onBefore; }));
        const auto automation = plugin.host().callsWith(audioMasterAutomate);
        ASSERT_EQ(automation.size(), 1u);
        EXPECT_EQ(automation[0].index, 6);
        EXPECT_EQ(automation[0].opt, onBefore);
        EXPECT_TRUE(idleUntil(plugin, shown));

        plugin.dispatch(effEditClose);
        EXPECT_TRUE(host.children().empty());
        EXPECT_EQ(editor->getFrame(), nullptr);
    }
}
