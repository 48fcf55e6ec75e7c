// Hands a loaded state from the main thread to the audio thread while the instance is active, so
// the values change between two pieces of audio and never under a running block. The audio
// thread never waits: it takes the state only when one is complete. The main thread waits at most
// for the few parameter calls of one take.
#pragma once

#include <atomic>
#include <thread>

#include "formats/clap/saved_state.h"

class StateMailbox {
public:
    // [main-thread] Replaces a state not yet taken.
    void post(const SavedState& state) {
        for (;;) {
            Stage expected = Stage::kEmpty;
            if (stage.compare_exchange_weak(expected, Stage::kWriting, std::memory_order_acquire)) break;
            expected = Stage::kReady;
            if (stage.compare_exchange_weak(expected, Stage::kWriting, std::memory_order_acquire)) break;
            std::this_thread::yield();  // the audio thread is applying the previous one
        }
        slot = state;
        stage.store(Stage::kReady, std::memory_order_release);
    }

    // [main-thread] The state posted and not yet taken, if any.
    bool peek(SavedState& state) const {
        if (stage.load(std::memory_order_acquire) != Stage::kReady) return false;
        state = slot;  // only the main thread writes the slot, and it is here
        return true;
    }

    // [audio-thread] Applies a complete state, if one waits.
    template <typename Apply>
    bool take(Apply apply) {
        Stage expected = Stage::kReady;
        if (!stage.compare_exchange_strong(expected, Stage::kReading, std::memory_order_acquire)) return false;
        apply(slot);
        stage.store(Stage::kEmpty, std::memory_order_release);
        return true;
    }

private:
    enum class Stage { kEmpty, kWriting, kReady, kReading };
    std::atomic<Stage> stage{Stage::kEmpty};
    SavedState slot;
};
