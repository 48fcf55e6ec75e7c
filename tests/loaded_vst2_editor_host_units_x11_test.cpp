// The editor's size in the units of the host it is in. A GTK 3 host multiplies every size it is
// told by its window scale; a host of another toolkit takes it as pixels. Each case runs a host in
// a process of its own (GTK reads its settings once per process) on an X server of the test's
// own, whose desktop settings the case sets: the editor must fill exactly the area the host
// makes, at the desktop's scale, and show its picture there. Then a host whose scale the plug-in
// cannot see: the area it gives is checked and a new size asked for once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/gtk3_host.h"
#include "tests/support/plugin_host.h"
#include "tests/support/private_x_server.h"
#include "tests/support/within_seconds.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include "tests/support/desktop_under_test.h"
#include "tests/support/x11_host_window.h"

namespace {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }

// What a desktop publishes, and the host's window.
struct Desktop {
    const char* name;
    const char* gdkScale;          // GDK_SCALE, or null
    int windowScalingFactor;       // published by a settings manager (XSETTINGS), 0: no manager
    int xftDpi;                    // the X resources' Xft.dpi, 0: none
    const char* userScale;         // PEKTCHORUS_UI_SCALE, or null
    bool gtkWindow;                // the host's area is a GTK window (else a plain X window)
    bool takesPixels = false;      // a GTK host that divides sizes by its scale before use
};

constexpr int kNoGtk = 1;

// What the host saw, written by the host's process to its parent.
struct Outcome {
    int step = 0;            // the first step that failed, 0 when all worked
    int gtkScale = 0;        // GTK's scale of the host's window
    Size before, after;      // effEditGetRect before and after effEditOpen
    Size editor;             // the editor's window, in pixels
    Size area;               // the host's area for it, in pixels, once laid out
    int resizes = 0;         // audioMasterSizeWindow calls
    bool shown = false;      // the screen shows the editor's picture, all of it
};

Size sizeOf(Display* display, unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    return {attributes.width, attributes.height};
}

Size rectOf(PluginInstance& plugin) {
    ERect* r = nullptr;
    if (plugin.dispatch(effEditGetRect, 0, 0, &r) != 1 || !r) return {};
    return {r->right - r->left, r->bottom - r->top};
}

// The host: GTK 3 started as a GTK host has it, then the editor opened as Audacity opens it
// (size asked, window realised, opened, size asked again and given to the widget).
Outcome runHost(const Desktop& desktop) {
    Outcome out;
    Gtk3 gtk;
    if (!gtk.start()) return out.step = kNoGtk, out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out.step = 2, out;
    PluginInstance plugin;
    if (!plugin) return out.step = 3, out;
    auto* editor = static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());

    out.before = rectOf(plugin);
    Gtk3::Widget* area = nullptr;
    unsigned long parent = 0;
    if (desktop.gtkWindow) {
        area = gtk.makeArea();
        parent = gtk.xWindowOf(area);
        out.gtkScale = gtk.scaleOf(area);
    } else {
        // A window of another toolkit in a process with GTK loaded, sized as that host is told.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, out.before.width,
                                     out.before.height, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    if (plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) return out.step = 4, out;
    const CFrame* frame = editor->getFrame();
    if (!frame || !frame->hasWindow()) return out.step = 5, out;
    out.after = rectOf(plugin);
    out.editor = {frame->getWidth(), frame->getHeight()};
    // The host lays its window out for the size it was told last, and again for each size the
    // editor asks for later.
    const auto layOut = [&](Size told) {
        const int divisor = desktop.takesPixels ? out.gtkScale : 1;
        if (area) gtk.sizeAndShow(area, told.width / divisor, told.height / divisor);
        else XResizeWindow(display, parent, told.width, told.height);
    };
    layOut(out.after);
    std::size_t resizesLaidOut = plugin.host().callsWith(audioMasterSizeWindow).size();

    const CPixel* picture = frame->getPixels();  // drawn at the idle calls
    out.shown = within5Seconds([&] {
        if (area) gtk.runPending();
        plugin.dispatch(effEditIdle);
        const auto resizes = plugin.host().callsWith(audioMasterSizeWindow);
        if (resizes.size() > resizesLaidOut) {
            resizesLaidOut = resizes.size();
            layOut({resizes.back().index, static_cast<int>(resizes.back().value)});
        }
        out.area = sizeOf(display, parent);
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count) || count != 1) return false;
        const Window child = children[0];
        XFree(children);
        if (!(out.area == out.editor) || !(sizeOf(display, child) == out.editor)) return false;
        XImage* image = XGetImage(display, child, 0, 0, out.editor.width, out.editor.height, AllPlanes, ZPixmap);
        if (!image) return false;
        bool same = true;
        for (int y = 0; y < out.editor.height && same; ++y)
            for (int x = 0; x < out.editor.width && same; ++x)
                same = (XGetPixel(image, x, y) & 0xffffff) == picture[static_cast<std::size_t>(y) * out.editor.width + x];
        XDestroyImage(image);
        return same;
    });
    out.resizes = static_cast<int>(plugin.host().callsWith(audioMasterSizeWindow).size());
    plugin.dispatch(effEditClose);
    return out;
}

// Runs the host in a child process with the desktop's settings in place; its outcome, or one
// with `step` -1 when no child reported.
Outcome runHostUnder(const std::string& server, const Desktop& desktop) {
    Outcome failed;
    failed.step = -1;
    return runUnderDesktop(server, {desktop.gdkScale, desktop.windowScalingFactor, desktop.xftDpi, desktop.userScale},
                           [&desktop] { return runHost(desktop); }, failed);
}

TEST(EditorHostUnits, FillsTheAreaEachHostMakesAtTheDesktopsScale) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    struct Case {
        Desktop desktop;
        int gtkScale;
        Size before, after, editor;
        int resizes;
    };
    const Size one{340, 200}, two{680, 400}, half{170, 100}, oneAndHalf{510, 300};
    const Case cases[] = {
        // GTK takes sizes in its units: the editor at the desktop's scale, told at GTK's.
        {{"default", nullptr, 0, 0, nullptr, true}, 1, one, one, one, 0},
        {{"GDK_SCALE=2", "2", 0, 0, nullptr, true}, 2, one, one, two, 0},
        {{"published factor 2", nullptr, 2, 0, nullptr, true}, 2, one, one, two, 0},
        {{"published factor 1, Xft.dpi 192", nullptr, 1, 192, nullptr, true}, 1, two, two, two, 0},
        {{"Xft.dpi 192", nullptr, 0, 192, nullptr, true}, 1, two, two, two, 0},
        {{"PEKTCHORUS_UI_SCALE=2", nullptr, 0, 0, "2", true}, 1, two, two, two, 0},
        {{"GDK_SCALE=2, PEKTCHORUS_UI_SCALE=1", "2", 0, 0, "1", true}, 2, half, half, one, 0},
        {{"GDK_SCALE=2, PEKTCHORUS_UI_SCALE=1.5", "2", 0, 0, "1.5", true}, 2, {255, 150}, {255, 150}, oneAndHalf, 0},
        // A window of another toolkit takes pixels, though GTK runs in the process at 2: the size
        // told before the window was known is corrected at open.
        {{"GDK_SCALE=2, not GTK's window", "2", 0, 0, nullptr, false}, 0, one, two, two, 1},
        {{"published factor 2, not GTK's window", nullptr, 2, 0, nullptr, false}, 0, one, two, two, 1},
        // A GTK host that takes pixels after all: the area it makes measures that, and the
        // editor asks once for its size in pixels.
        {{"GDK_SCALE=2, a GTK host that takes pixels", "2", 0, 0, nullptr, true, true}, 2, one, one, two, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop.name);
        const Outcome out = runHostUnder(server.display(), c.desktop);
        // GTK is loaded only in the hosts' processes (it leaves allocations behind).
        if (out.step == kNoGtk) GTEST_SKIP() << "GTK 3 is not installed (libgtk-3-0)";
        ASSERT_EQ(out.step, 0);
        if (c.desktop.gtkWindow) {
            EXPECT_EQ(out.gtkScale, c.gtkScale);
        }
        EXPECT_EQ(out.before, c.before);
        EXPECT_EQ(out.after, c.after);
        EXPECT_EQ(out.editor, c.editor);
        EXPECT_EQ(out.area, c.editor) << "the host's area is the editor's window";
        EXPECT_TRUE(out.shown) << "the screen shows the editor's picture";
        EXPECT_EQ(out.resizes, c.resizes);
    }
}

// A host whose scale the plug-in cannot see (no GTK in the process) makes an area k times what it
// was told. The host here is the test, resizing its window as a host would.
class HostWithUnseenScale : public testing::Test {
protected:
    void SetUp() override {
        if (!host.display) {
            if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
            GTEST_SKIP() << "no X display (run through scripts/with-display)";
        }
        setenv("PEKTCHORUS_UI_SCALE", "2", 1);
        ASSERT_TRUE(plugin);
    }
    void TearDown() override { unsetenv("PEKTCHORUS_UI_SCALE"); }

    // Resizes the host's window and gives the editor its idle calls until it asked the host for
    // `expected` sizes (five seconds at most), and a while longer; the sizes it asked for.
    std::vector<Size> hostMakes(Size area, std::size_t expected) {
        plugin.host().clearCalls();
        XResizeWindow(host.display, host.window, area.width, area.height);
        XSync(host.display, False);
        within5Seconds([&] {
            plugin.dispatch(effEditIdle);
            return plugin.host().callsWith(audioMasterSizeWindow).size() >= expected;
        });
        for (int i = 0; i < 20; ++i) {
            plugin.dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<Size> asked;
        for (const HostCall& call : plugin.host().callsWith(audioMasterSizeWindow))
            asked.push_back({call.index, static_cast<int>(call.value)});
        return asked;
    }
    void open() {
        ASSERT_EQ(rectOf(plugin), (Size{680, 400}));
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, host.parent()), 1);
    }

    HostWindow host{100, 100};  // not laid out yet
    PluginInstance plugin;
};

TEST_F(HostWithUnseenScale, AnAreaTwiceTheSizeToldIsAskedForInTheHostsUnitsOnce) {
    open();
    EXPECT_EQ(hostMakes({1360, 800}, 1), (std::vector<Size>{{340, 200}}));
    EXPECT_EQ(hostMakes({680, 400}, 0), std::vector<Size>{}) << "the host made the window's size of it";
    EXPECT_EQ(rectOf(plugin), (Size{340, 200}));
    EXPECT_EQ(hostMakes({1360, 800}, 0), std::vector<Size>{}) << "asked once per open";
    plugin.dispatch(effEditClose);
}

TEST_F(HostWithUnseenScale, AHostThatTookTheNewSizeAsPixelsIsAskedBackAndLeftAlone) {
    open();
    EXPECT_EQ(hostMakes({1360, 800}, 1), (std::vector<Size>{{340, 200}}));
    EXPECT_EQ(hostMakes({340, 200}, 1), (std::vector<Size>{{680, 400}}));
    EXPECT_EQ(rectOf(plugin), (Size{680, 400}));
    EXPECT_EQ(hostMakes({1360, 800}, 0), std::vector<Size>{});
    plugin.dispatch(effEditClose);
}

TEST_F(HostWithUnseenScale, AreasOfNoWholeFactorArePassedOverAndTheSizeToldSettlesIt) {
    open();
    for (Size area : {Size{1020, 600}, Size{1360, 820}, Size{2040, 800}, Size{700, 500}, Size{680, 400}})
        EXPECT_EQ(hostMakes(area, 0), std::vector<Size>{}) << area;
    EXPECT_EQ(hostMakes({1360, 800}, 0), std::vector<Size>{}) << "the host made the size told: settled";
    plugin.dispatch(effEditClose);
}

}  // namespace
