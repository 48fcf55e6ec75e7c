// Waiting for something a window system or a host does in its own time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Asks `done` every 5 ms until it holds (true) or five seconds pass (false).
inline bool within5Seconds(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
