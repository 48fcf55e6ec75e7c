// The queue that carries the editor's events from the main thread to the audio thread: every
// event arrives once, in order, while both sides run at once (also in the ThreadSanitizer build).
#include <gtest/gtest.h>

#include <thread>

#include "formats/adapter/editor_event_queue.h"

TEST(ClapConcurrency, EditorEventsArriveOnceAndInOrder) {
    EditorEventQueue queue;
    constexpr std::uint32_t kEvents = 200000;
    std::thread writer([&] {
        for (std::uint32_t i = 0; i < kEvents;) {
            if (queue.push({EditorEventType::kValue, i, static_cast<double>(i)})) ++i;
            else std::this_thread::yield();  // full: the reader catches up
        }
    });
    std::uint32_t expected = 0;
    bool inOrder = true;
    while (expected < kEvents) {
        queue.drain([&](const EditorEvent& event) {
            inOrder = inOrder && event.index == expected && event.value == static_cast<double>(expected);
            ++expected;
        });
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kEvents);
}

TEST(ClapConcurrency, AFullQueueDropsNewEventsAndKeepsTheOldOnes) {
    EditorEventQueue queue;
    std::uint32_t pushed = 0;
    while (queue.push({EditorEventType::kValue, pushed, 0.0})) ++pushed;
    EXPECT_EQ(pushed, 512u);
    std::uint32_t next = 0;
    queue.drain([&](const EditorEvent& event) { EXPECT_EQ(event.index, next++); });
    EXPECT_EQ(next, pushed);
    EXPECT_TRUE(queue.push({EditorEventType::kValue, 0, 0.0}));
}
