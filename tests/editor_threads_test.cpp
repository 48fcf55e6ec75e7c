// The editor linked in directly: which bitmaps stay alive across opening, closing and deleting,
// and parameter changes forwarded from another thread while the window opens and closes (the
// host's automation on its audio thread). Build with PEKTCHORUS_SANITIZE=thread to check races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/chorus_effect.h"
#include "editor/chorus_editor.h"

namespace {

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

ChorusEditor* editorOf(ChorusEffect& effect) { return static_cast<ChorusEditor*>(effect.getEditor()); }

}  // namespace

TEST(EditorBitmaps, OnlyThePanelOutlivesAWindowAndNothingOutlivesTheEffect) {
    const auto before = CBitmap::liveCount();
    auto* effect = new ChorusEffect(host);
    ChorusEditor* editor = editorOf(*effect);
    EXPECT_EQ(CBitmap::liveCount(), before + 1);  // the panel, from construction on
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(editor->open(nullptr), 1);
        EXPECT_EQ(CBitmap::liveCount(), before + 5);
        editor->idle();
        editor->close();
        EXPECT_EQ(CBitmap::liveCount(), before + 1) << "round " << round;
    }
    // Deleted with the window still open: the window goes first, then every bitmap.
    ASSERT_EQ(editor->open(nullptr), 1);
    delete effect;
    EXPECT_EQ(CBitmap::liveCount(), before);
}

TEST(EditorThreads, ForwardsFromAnotherThreadNeverMeetADeletedControl) {
    ChorusEffect effect(host);
    ChorusEditor* editor = editorOf(effect);
    std::atomic<bool> stop{false};
    std::atomic<long> forwarded{0};
    // The host's automation: every index, including the switches and one unknown index.
    std::thread automation([&] {
        float value = 0.0f;
        while (!stop.load()) {
            for (VstInt32 index = 0; index <= 9; ++index) effect.setParameter(index, value);
            value = value > 0.9f ? 0.0f : value + 0.07f;
            forwarded.fetch_add(1);
        }
    });
    VstKeyCode up{0, VKEY_UP, 0};
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(editor->open(nullptr), 1);
        editor->idle();
        editor->onKeyDown(up);  // a gesture's own forward, on this thread
        editor->idle();
        editor->close();
    }
    // Make sure the other thread ran alongside at least part of the time.
    while (forwarded.load() < 100) std::this_thread::yield();
    stop.store(true);
    automation.join();
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isWindowOpen());
}
