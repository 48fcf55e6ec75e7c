// What the editor tells the host (values set, gesture begin and end), carried from the main
// thread to whichever call hands events to the host next: a process call on the audio thread, or
// a host's call made for handing them over. One writer and one reader, a fixed ring, no lock and no allocation; when the
// host takes no events for so long that the ring fills, newer events are dropped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

enum class EditorEventType : std::uint8_t { kValue, kGestureBegin, kGestureEnd };

struct EditorEvent {
    EditorEventType type;
    std::uint32_t index;  // the parameter
    double value;         // normalised; kValue only
};

class EditorEventQueue {
public:
    // Writer side. False when the ring is full.
    bool push(const EditorEvent& event) {
        const std::uint32_t tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) == kCapacity) return false;
        slots[tail % kCapacity] = event;
        written.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Reader side: hands each waiting event to `take`, oldest first.
    template <typename Take>
    void drain(Take take) {
        const std::uint32_t tail = written.load(std::memory_order_acquire);
        std::uint32_t head = read.load(std::memory_order_relaxed);
        for (; head != tail; ++head) take(slots[head % kCapacity]);
        read.store(head, std::memory_order_release);
    }

private:
    static constexpr std::uint32_t kCapacity = 512;
    std::array<EditorEvent, kCapacity> slots{};
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> read{0};
};
