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
#include "tests/support/x11_host_window.h"

namespace {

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

// Opens the editor in the host's window and checks that it made exactly one child window at the
// top left of the given size; answers that child (0 after a failed check).
Window openChild(HostWindow& host, PluginInstance& plugin, const ChorusEditor* editor, int width, int height) {
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, host.parent()), 1);
    const CFrame* frame = editor->getFrame();
    EXPECT_NE(frame, nullptr);
    if (!frame) return 0;
    EXPECT_TRUE(frame->hasWindow());
    const auto children = host.children();
    EXPECT_EQ(children.size(), 1u);
    if (children.size() != 1u) return 0;
    XWindowAttributes attributes{};
    EXPECT_TRUE(XGetWindowAttributes(host.display, children[0], &attributes));
    EXPECT_EQ((std::vector<int>{attributes.x, attributes.y, attributes.width, attributes.height}),
              (std::vector<int>{0, 0, width, height}));
    return children[0];
}

}  // namespace

TEST(EditorX11, ShowsItsPictureInsideTheHostWindowTakesAClickAndClosesRepeatedly) {
    HostWindow host(400, 260);
    if (!host.display) {
        if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
        GTEST_SKIP() << "no X display (run through scripts/with-display)";
    }
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    auto* editor = static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Window child = openChild(host, plugin, editor, 340, 200);
        ASSERT_NE(child, 0u);
        const CFrame* frame = editor->getFrame();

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
        const float onBefore = 1.0f - plugin.getParameter("Bypass");
        host.click(child, 22, 27);
        EXPECT_TRUE(idleUntil(plugin, [&] { return plugin.getParameter("Bypass") == onBefore; }));
        const auto automation = plugin.host().callsWith(audioMasterAutomate);
        ASSERT_EQ(automation.size(), 1u);
        EXPECT_EQ(automation[0].index, plugin.parameter("Bypass"));
        EXPECT_EQ(automation[0].opt, onBefore);
        EXPECT_TRUE(idleUntil(plugin, shown));

        plugin.dispatch(effEditClose);
        EXPECT_TRUE(host.children().empty());
        EXPECT_EQ(editor->getFrame(), nullptr);
    }
}

// At the host's scale 2 the child window is twice as large, shows the picture the editor drew
// at that scale, and a click on the On LED at its scaled place reaches the host.
TEST(EditorX11, AtScale2TheWindowShowsTheScaledPictureAndTakesAScaledClick) {
    HostWindow host(800, 500);
    if (!host.display) {
        if (std::getenv("PEKT_REQUIRE_DISPLAY")) FAIL() << "no X display";
        GTEST_SKIP() << "no X display (run through scripts/with-display)";
    }
    unsetenv("PEKTCHORUS_UI_SCALE");
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    auto* editor = static_cast<ChorusEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    ASSERT_EQ(plugin.dispatch(effVendorSpecific, kVendorIndexPreS, kVendorValueAeCs, nullptr, 2.0f), 1);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ((std::vector<int>{rect->right, rect->bottom}), (std::vector<int>{680, 400}));

    const Window child = openChild(host, plugin, editor, 680, 400);
    ASSERT_NE(child, 0u);
    const CFrame* frame = editor->getFrame();
    EXPECT_TRUE(plugin.host().callsWith(audioMasterSizeWindow).empty());

    auto shown = [&] {
        const std::vector<CPixel> expected(frame->getPixels(), frame->getPixels() + 680 * 400);
        return host.screenshot(child, 680, 400) == expected;
    };
    EXPECT_TRUE(idleUntil(plugin, shown));

    plugin.host().clearCalls();
    const float onBefore = 1.0f - plugin.getParameter("Bypass");
    host.click(child, 44, 54);  // the On LED: 32..56 x 44..64 at scale 2
    EXPECT_TRUE(idleUntil(plugin, [&] { return plugin.getParameter("Bypass") == onBefore; }));
    const auto automation = plugin.host().callsWith(audioMasterAutomate);
    ASSERT_EQ(automation.size(), 1u);
    EXPECT_EQ(automation[0].index, plugin.parameter("Bypass"));
    EXPECT_TRUE(idleUntil(plugin, shown));

    plugin.dispatch(effEditClose);
    EXPECT_TRUE(host.children().empty());
}
