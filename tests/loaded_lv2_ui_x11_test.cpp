// The LV2 UI in an X11 host window (Xvfb under scripts/with-display), loaded as a host loads it:
// liblilv finds the UI binary, the host gives ui:parent, ui:resize, ui:touch and its scale among
// the options, and calls idle. The window shows the VST 2 editor's picture, gestures come back as
// write_function and touch calls with the port's unit value, and port_event changes the picture.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/chorus_editor.h"
#include "tests/support/lv2_host.h"
#include "tests/support/lv2_urid_map.h"
#include "tests/support/plugin_host.h"
#include "tests/support/vst2_editor_picture.h"

// Last: Xlib's macros (None, Bool, Status) collide with names in the headers above.
#include "tests/support/x11_host_window.h"

namespace {

// What the UI told its host, in order: "write PORT VALUE", "touch PORT 1|0", "resize W H".
struct UiHost {
    std::vector<std::string> calls;

    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
        auto* host = static_cast<UiHost*>(const_cast<void*>(controller));
        if (size == sizeof(float) && format == 0)
            host->calls.push_back("write " + std::to_string(port) + " " + std::to_string(*static_cast<const float*>(buffer)));
    }
    static void touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
        static_cast<UiHost*>(handle)->calls.push_back("touch " + std::to_string(port) + (grabbed ? " 1" : " 0"));
    }
    static int resize(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHost*>(handle)->calls.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
        return 0;
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

class Lv2UiWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!host.display) {
            if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
            GTEST_SKIP() << "no X display (run through scripts/with-display)";
        }
        unsetenv("PEKTCHORUS_UI_SCALE");
        ASSERT_NE(lv2.plugin, nullptr);
        LilvUIs* uis = lilv_plugin_get_uis(lv2.plugin);
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        lilv_free(path);
        lilv_uis_free(uis);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(entry(1), nullptr);
    }
    void TearDown() override {
        if (descriptor && handle) descriptor->cleanup(handle);
        if (library) dlclose(library);
    }

    // Instantiates with the host's scale among the options (0: none given).
    void open(float scale) {
        float scaleValue = scale;
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, uridMap.map(LV2_UI__scaleFactor), sizeof(float),
             uridMap.map(LV2_ATOM__Float), &scaleValue},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature parentFeature{LV2_UI__parent, host.parent()};
        const LV2_Feature mapFeature{LV2_URID__map, uridMap.feature()};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        std::vector<const LV2_Feature*> features = {&parentFeature, &mapFeature, &resizeFeature, &touchFeature};
        if (scale > 0.0f) features.push_back(&optionsFeature);
        features.push_back(nullptr);
        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate(descriptor, PEKTCHORUS_LV2_URI, "", UiHost::write, &ui, &widget, features.data());
        ASSERT_NE(handle, nullptr);
        child = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget));
        // Hosts send every control port's value once the UI is there.
        for (std::int32_t index = 0; index < kNumParameters; ++index) {
            const float value = lv2PortValue(index, parameterInfo(index).defaultValue);
            descriptor->port_event(handle, lv2.indexOf(parameterInfo(index).name), sizeof value, 0, &value);
        }
        const auto* idleInterface =
            static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
        idle = idleInterface->idle;
    }

    // Idle calls as a host's timer gives them, until the condition holds or five seconds pass.
    bool idleUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            EXPECT_EQ(idle(handle), 0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void expectChildAt(int width, int height) {
        const auto children = host.children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0], child);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(host.display, child, &attributes));
        EXPECT_EQ((std::vector<int>{attributes.x, attributes.y, attributes.width, attributes.height}),
                  (std::vector<int>{0, 0, width, height}));
    }

    HostWindow host{800, 500};
    Lv2World lv2;
    UiHost ui;
    // Feature data stays valid while the UI lives.
    Lv2UridMap uridMap;
    LV2UI_Resize resize{&ui, UiHost::resize};
    LV2UI_Touch touch{&ui, UiHost::touch};
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    int (*idle)(LV2UI_Handle) = nullptr;
    Window child = 0;
};

TEST_F(Lv2UiWindow, OpensInTheParentAtItsSizeShowingTheVst2EditorsPicture) {
    open(0.0f);
    expectChildAt(340, 200);
    EXPECT_EQ(ui.take(), std::vector<std::string>{"resize 340 200"});
    const auto expected = vst2EditorPicture(0.0f, {});
    EXPECT_TRUE(idleUntil([&] { return host.screenshot(child, 340, 200) == expected; }));
}

TEST_F(Lv2UiWindow, ALedClickAndAKnobDragReachTheHostAsPortValuesAndTouches) {
    open(0.0f);
    ui.take();
    const std::uint32_t voices = lv2.indexOf("Voices"), mix = lv2.indexOf("Mix"), bypass = lv2.indexOf("Bypass");
    struct Case {
        const char* what;
        std::function<void()> gesture;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"Voices LED: four to two voices", [&] { host.click(child, 74, 74); },
         {"write " + std::to_string(voices) + " 2.000000"}},
        {"On LED: the host's enabled port goes to 0", [&] { host.click(child, 22, 27); },
         {"write " + std::to_string(bypass) + " 0.000000"}},
        {"Mix knob dragged 40 pixels up: 25 % to 45 %",
         [&] {
             host.sendButton(child, ButtonPress, 45, 131, 0);
             host.sendMotion(child, 45, 111, Button1Mask);
             idleUntil([] { return true; });
             host.sendMotion(child, 45, 91, Button1Mask);
             host.sendButton(child, ButtonRelease, 45, 91, Button1Mask);
         },
         {"touch " + std::to_string(mix) + " 1", "write " + std::to_string(mix) + " 35.000000",
          "write " + std::to_string(mix) + " 45.000000", "touch " + std::to_string(mix) + " 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.gesture();
        EXPECT_TRUE(idleUntil([&] { return ui.calls.size() >= c.calls.size(); }));
        EXPECT_EQ(ui.take(), c.calls);
    }
}

// A host that closes the UI in the middle of a knob drag gets the touch ended, not a port left
// grabbed.
TEST_F(Lv2UiWindow, ClosingInTheMiddleOfADragEndsTheTouch) {
    open(0.0f);
    const std::uint32_t mix = lv2.indexOf("Mix");
    host.sendButton(child, ButtonPress, 45, 131, 0);
    host.sendMotion(child, 45, 111, Button1Mask);
    ASSERT_TRUE(idleUntil([&] { return !ui.calls.empty() && ui.calls.back() != "resize 340 200"; }));
    ui.take();
    descriptor->cleanup(handle);
    handle = nullptr;
    EXPECT_EQ(ui.take(), std::vector<std::string>{"touch " + std::to_string(mix) + " 0"});
}

TEST_F(Lv2UiWindow, PortEventsChangeThePictureAsSetParameterDoesInVst2) {
    open(0.0f);
    const float two = 2.0f, mix = 80.0f;
    descriptor->port_event(handle, lv2.indexOf("Voices"), sizeof two, 0, &two);
    descriptor->port_event(handle, lv2.indexOf("Mix"), sizeof mix, 0, &mix);
    const auto expected = vst2EditorPicture(0.0f, {{"Voices", 0.0f}, {"Mix", 0.8f}});
    EXPECT_NE(expected, vst2EditorPicture(0.0f, {}));
    EXPECT_TRUE(idleUntil([&] { return host.screenshot(child, 340, 200) == expected; }));
    EXPECT_TRUE(ui.take().size() == 1u);  // the resize at the start; a port event is not echoed
}

TEST_F(Lv2UiWindow, TheHostsScaleFactorTwoGivesTheScaledWindow) {
    open(2.0f);
    expectChildAt(680, 400);
    const auto calls = ui.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "resize 680 400");
    const auto expected = vst2EditorPicture(2.0f, {});
    EXPECT_TRUE(idleUntil([&] { return host.screenshot(child, 680, 400) == expected; }));
}

}  // namespace
