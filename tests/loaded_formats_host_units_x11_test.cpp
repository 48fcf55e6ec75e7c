// The LV2 UI's and the CLAP editor's size in the units of the GTK 3 host they are in, under each
// desktop setting: the size told (ui:resize and the window's size hint; get_size and request_resize)
// is what the host multiplies by its scale to make an area exactly the editor's window, which
// shows the VST 2 editor's picture at the scale the editor chose. Each case runs its host in a
// process of its own on an X server of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/gtk3_host.h"
#include "tests/support/lv2_host.h"
#include "tests/support/lv2_urid_map.h"
#include "tests/support/plugin_host.h"
#include "tests/support/private_x_server.h"
#include "tests/support/vst2_editor_picture.h"
#include "tests/support/within_seconds.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include "tests/support/desktop_under_test.h"

#include <X11/Xutil.h>

namespace {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }

constexpr int kNoGtk = 1;

// What the host saw, written by the host's process to its parent.
struct Outcome {
    int step = 0;       // the first step that failed, 0 when all worked
    int gtkScale = 0;   // GTK's scale of the host's window
    Size before;        // CLAP: get_size before set_parent
    Size told;          // the last size the editor told the host (LV2: ui:resize; CLAP: get_size
                        // after set_parent, or the last request_resize)
    Size editor;        // the editor's window, in pixels
    Size area;          // the host's area for it, in pixels, once laid out
    bool shown = false; // the editor's window has its size and shows the editor's picture
};

Size sizeOf(Display* display, unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    return {attributes.width, attributes.height};
}

// The editor's window has the size it was made with, the area is that size, and the screen shows
// the picture.
bool showsPicture(Display* display, unsigned long area, unsigned long window, const Outcome& out,
                  const std::vector<CPixel>& picture) {
    if (!(sizeOf(display, area) == out.editor) || !(sizeOf(display, window) == out.editor)) return false;
    XImage* image = XGetImage(display, window, 0, 0, out.editor.width, out.editor.height, AllPlanes, ZPixmap);
    if (!image) return false;
    bool same = picture.size() == static_cast<std::size_t>(out.editor.width) * out.editor.height;
    for (int y = 0; y < out.editor.height && same; ++y)
        for (int x = 0; x < out.editor.width && same; ++x)
            same = (XGetPixel(image, x, y) & 0xffffff) == picture[static_cast<std::size_t>(y) * out.editor.width + x];
    XDestroyImage(image);
    return same;
}

// --- LV2: a GTK 3 host embedding the X11 UI as the LV2 hosts' GTK wrapper does ------------------

struct UiHost {
    Size resized;
    int resizes = 0;

    static int resize(LV2UI_Feature_Handle handle, int width, int height) {
        auto* host = static_cast<UiHost*>(handle);
        host->resized = {width, height};
        ++host->resizes;
        return 0;
    }
};

// The size a GTK host lays out for an embedded X11 window: its natural size, from the window's
// base size hint when it has one, else the window's own size; at least the size ui:resize asked.
Size wrapperLayout(Display* display, unsigned long window, Size asked) {
    XSizeHints hints{};
    long supplied = 0;
    Size natural = sizeOf(display, window);
    if (XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PBaseSize))
        natural = {hints.base_width, hints.base_height};
    return {std::max(natural.width, asked.width), std::max(natural.height, asked.height)};
}

// The host: GTK 3 started, a GTK window for the UI (the wrapper's plug), the UI instantiated in
// it with the host's scale among the options (0: none), laid out, and the UI's window sized to
// the layout in GTK's units, as the wrapper sizes it; then idle until the picture shows.
Outcome runLv2Host(const std::string& uiBinary, float hostScale) {
    Outcome out;
    Gtk3 gtk;
    if (!gtk.start()) return out.step = kNoGtk, out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out.step = 2, out;
    void* library = dlopen(uiBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return out.step = 3, out;
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    const LV2UI_Descriptor* descriptor = entry ? entry(0) : nullptr;
    if (!descriptor) return out.step = 4, out;

    Gtk3::Widget* area = gtk.makeArea();
    const unsigned long parent = gtk.xWindowOf(area);
    out.gtkScale = gtk.scaleOf(area);
    UiHost host;
    Lv2UridMap uridMap;
    LV2UI_Resize resize{&host, UiHost::resize};
    float scaleValue = hostScale;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, uridMap.map(LV2_UI__scaleFactor), sizeof(float),
         uridMap.map(LV2_ATOM__Float), &scaleValue},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    const LV2_Feature mapFeature{LV2_URID__map, uridMap.feature()};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    std::vector<const LV2_Feature*> features = {&parentFeature, &mapFeature, &resizeFeature};
    if (hostScale > 0.0f) features.push_back(&optionsFeature);
    features.push_back(nullptr);
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = descriptor->instantiate(descriptor, PEKTCHORUS_LV2_URI, "", nullptr, nullptr, &widget,
                                                  features.data());
    if (!handle || !widget) return out.step = 5, out;
    const auto window = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(widget));
    out.editor = sizeOf(display, window);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    if (!idle) return out.step = 6, out;

    int resizesLaidOut = -1;
    const std::vector<CPixel> picture = vst2EditorPicture(static_cast<float>(out.editor.width) / 340.0f);
    out.shown = within5Seconds([&] {
        if (host.resizes != resizesLaidOut) {
            resizesLaidOut = host.resizes;
            const Size layout = wrapperLayout(display, window, host.resized);
            gtk.sizeAndShow(area, layout.width, layout.height);
            gtk.runPending();
            XResizeWindow(display, window, layout.width, layout.height);
            XSync(display, False);
        }
        gtk.runPending();
        idle->idle(handle);
        out.area = sizeOf(display, parent);
        return showsPicture(display, parent, window, out, picture);
    });
    out.told = host.resized;
    descriptor->cleanup(handle);
    return out;
}

std::string lv2UiBinary() {
    Lv2World lv2;
    if (!lv2.plugin) return {};
    LilvUIs* uis = lilv_plugin_get_uis(lv2.plugin);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    // The world's folder (a link to the bundle) goes with it: the file's own path.
    char* real = path ? realpath(path, nullptr) : nullptr;
    std::string binary = real ? real : "";
    std::free(real);
    lilv_free(path);
    lilv_uis_free(uis);
    return binary;
}

struct Case {
    const char* name;
    DesktopSettings desktop;
    float hostScale;  // LV2 ui:scaleFactor, CLAP set_scale; 0: none
    int gtkScale;
    Size told, editor;
};
const Size kOne{340, 200}, kTwo{680, 400}, kHalf{170, 100};
const Case kCases[] = {
    {"default", {}, 0.0f, 1, kOne, kOne},
    {"GDK_SCALE=2", {"2"}, 0.0f, 2, kOne, kTwo},
    {"published factor 2", {nullptr, 2}, 0.0f, 2, kOne, kTwo},
    {"Xft.dpi 192", {nullptr, 0, 192}, 0.0f, 1, kTwo, kTwo},
    {"PEKTCHORUS_UI_SCALE=2", {nullptr, 0, 0, "2"}, 0.0f, 1, kTwo, kTwo},
    // The host's own scale keeps its place: before the desktop's, after the user's.
    {"GDK_SCALE=2, host's scale 2", {"2"}, 2.0f, 2, kOne, kTwo},
    {"GDK_SCALE=2, host's scale 1", {"2"}, 1.0f, 2, kHalf, kOne},
    {"GDK_SCALE=2, host's scale 1, PEKTCHORUS_UI_SCALE=2", {"2", 0, 0, "2"}, 1.0f, 2, kOne, kTwo},
};

TEST(Lv2UiHostUnits, TellsAGtkHostItsSizeInGtksUnitsAndFillsTheAreaItMakes) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::string binary = lv2UiBinary();
    ASSERT_FALSE(binary.empty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Outcome failed;
        failed.step = -1;
        const Outcome out = runUnderDesktop(server.display(), c.desktop,
                                            [&] { return runLv2Host(binary, c.hostScale); }, failed);
        if (out.step == kNoGtk) GTEST_SKIP() << "GTK 3 is not installed (libgtk-3-0)";
        ASSERT_EQ(out.step, 0);
        EXPECT_EQ(out.gtkScale, c.gtkScale);
        EXPECT_EQ(out.told, c.told) << "ui:resize";
        EXPECT_EQ(out.editor, c.editor);
        EXPECT_EQ(out.area, c.editor) << "the host's area is the editor's window";
        EXPECT_TRUE(out.shown) << "the editor's window keeps its size and shows the editor's picture";
    }
}

// --- CLAP: a GTK 3 host that sizes its area from get_size and request_resize -------------------

Size requestedResize(const ClapTestHost& host, std::size_t* seen) {
    const std::vector<std::string> calls = host.calls();
    Size asked;
    for (; *seen < calls.size(); ++*seen)
        std::sscanf(calls[*seen].c_str(), "request_resize %dx%d", &asked.width, &asked.height);
    return asked;
}

// The host: GTK 3 started, the editor created at the host's scale (0: set_scale not called), its
// size asked, opened in a GTK window, and the area laid out in GTK's units for each size told
// (divided by GTK's scale first for a host that takes sizes as pixels); its timer and descriptor
// served until the picture shows.
Outcome runClapHost(float hostScale, bool takesPixels) {
    Outcome out;
    Gtk3 gtk;
    if (!gtk.start()) return out.step = kNoGtk, out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out.step = 2, out;
    ClapPlugin p;
    const clap::PluginGui* gui = p.instance.gui();
    if (!gui || !gui->create(p.instance.get(), "x11", false)) return out.step = 3, out;
    if (hostScale > 0.0f && !gui->setScale(p.instance.get(), hostScale)) return out.step = 4, out;
    std::uint32_t width = 0, height = 0;
    if (!gui->getSize(p.instance.get(), &width, &height)) return out.step = 5, out;
    out.before = {static_cast<int>(width), static_cast<int>(height)};

    Gtk3::Widget* area = gtk.makeArea();
    const unsigned long parent = gtk.xWindowOf(area);
    out.gtkScale = gtk.scaleOf(area);
    clap::Window window{};
    window.api = "x11";
    window.x11 = parent;
    if (!gui->setParent(p.instance.get(), &window)) return out.step = 6, out;
    if (!gui->getSize(p.instance.get(), &width, &height)) return out.step = 7, out;
    out.told = {static_cast<int>(width), static_cast<int>(height)};
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count) || count != 1) return out.step = 8, out;
    const Window editorWindow = children[0];
    XFree(children);
    out.editor = sizeOf(display, editorWindow);

    const auto layOut = [&](Size told) {
        const int divisor = takesPixels ? out.gtkScale : 1;
        gtk.sizeAndShow(area, told.width / divisor, told.height / divisor);
    };
    layOut(out.told);
    std::size_t seen = 0;
    requestedResize(p.host, &seen);
    const auto* fdSupport = p.instance.extension<clap::PluginPosixFdSupport>(clap::kExtPosixFdSupport);
    const auto* timerSupport = p.instance.extension<clap::PluginTimerSupport>(clap::kExtTimerSupport);
    const std::vector<CPixel> picture = vst2EditorPicture(static_cast<float>(out.editor.width) / 340.0f);
    out.shown = within5Seconds([&] {
        gtk.runPending();
        for (const auto& [fd, flags] : p.host.fds) {
            pollfd watched{fd, POLLIN, 0};
            if (poll(&watched, 1, 0) > 0) fdSupport->onFd(p.instance.get(), fd, clap::kPosixFdRead);
        }
        for (const auto& [id, period] : p.host.timers) timerSupport->onTimer(p.instance.get(), id);
        const Size asked = requestedResize(p.host, &seen);
        if (asked.width > 0) {
            out.told = asked;
            layOut(asked);
        }
        out.area = sizeOf(display, parent);
        return showsPicture(display, parent, editorWindow, out, picture);
    });
    gui->destroy(p.instance.get());
    return out;
}

TEST(ClapGuiHostUnits, AnswersAGtkHostInGtksUnitsAndFillsTheAreaItMakes) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Outcome failed;
        failed.step = -1;
        const Outcome out = runUnderDesktop(server.display(), c.desktop,
                                            [&] { return runClapHost(c.hostScale, false); }, failed);
        if (out.step == kNoGtk) GTEST_SKIP() << "GTK 3 is not installed (libgtk-3-0)";
        ASSERT_EQ(out.step, 0);
        EXPECT_EQ(out.gtkScale, c.gtkScale);
        EXPECT_EQ(out.before, c.told) << "get_size before set_parent";
        EXPECT_EQ(out.told, c.told) << "get_size after set_parent";
        EXPECT_EQ(out.editor, c.editor);
        EXPECT_EQ(out.area, c.editor) << "the host's area is the editor's window";
        EXPECT_TRUE(out.shown) << "the screen shows the editor's picture";
    }
}

// A GTK host that divides the sizes it is told by its scale before use (CLAP's X11 sizes are
// pixels): the area it makes measures that, and the editor asks once for its size in pixels.
TEST(ClapGuiHostUnits, AGtkHostThatTakesPixelsIsAskedForTheSizeInPixels) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    Outcome failed;
    failed.step = -1;
    const Outcome out = runUnderDesktop(server.display(), DesktopSettings{"2"}, [] { return runClapHost(0.0f, true); },
                                        failed);
    if (out.step == kNoGtk) GTEST_SKIP() << "GTK 3 is not installed (libgtk-3-0)";
    ASSERT_EQ(out.step, 0);
    EXPECT_EQ(out.before, kOne);
    EXPECT_EQ(out.told, kTwo) << "the last request_resize";
    EXPECT_EQ(out.editor, kTwo);
    EXPECT_EQ(out.area, kTwo);
    EXPECT_TRUE(out.shown);
}

}  // namespace
