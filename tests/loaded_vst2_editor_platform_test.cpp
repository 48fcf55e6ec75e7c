// The editor window's platform rules, through the loaded plug-in: no X display means the editor
// does not open (and nothing crashes), while a null parent gives a window drawn in memory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gui/aeff_gui_editor.h"
#include "tests/support/plugin_host.h"

TEST(EditorDisplay, WithoutAnXServerTheEditorDoesNotOpen) {
    setenv("DISPLAY", ":9999", 1);  // nothing listens there; each test runs in its own process
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    void* parent = reinterpret_cast<void*>(std::uintptr_t{0x200001});
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent), 0);
        plugin.dispatch(effEditIdle);
        plugin.dispatch(effEditClose);
    }
    auto* editor = static_cast<AEffGUIEditor*>(AudioEffect::fromAeffect(plugin.effect())->getEditor());
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST(EditorDisplay, ANullParentOpensInMemoryWithoutAnyDisplay) {
    unsetenv("DISPLAY");
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 1);
        plugin.dispatch(effEditIdle);
        plugin.dispatch(effEditClose);
    }
}
