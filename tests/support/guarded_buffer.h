// Host buffers with guard zones: the usable part sits between two stretches filled with a canary
// pattern, so a plug-in that reads or writes past either end is caught by the check (and, in the
// sanitizer build, by the address sanitizer for anything beyond the guards).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

template <typename T>
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;  // elements on each side

    explicit GuardedBuffer(std::size_t size, T fill = T{}) : storage(size + 2 * kGuard), usable(size) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(storage.data());
        const std::size_t guardBytes = kGuard * sizeof(T);
        const std::size_t tailStart = (kGuard + usable) * sizeof(T);
        for (std::size_t i = 0; i < guardBytes; ++i) bytes[i] = canaryByte(i);
        for (std::size_t i = tailStart; i < tailStart + guardBytes; ++i) bytes[i] = canaryByte(i);
        std::fill(storage.begin() + kGuard, storage.end() - kGuard, fill);
    }

    T* data() { return storage.data() + kGuard; }
    const T* data() const { return storage.data() + kGuard; }
    std::size_t size() const { return usable; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    // True when neither guard zone has been touched.
    bool guardsIntact() const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(storage.data());
        const std::size_t guardBytes = kGuard * sizeof(T);
        const std::size_t tailStart = (kGuard + usable) * sizeof(T);
        for (std::size_t i = 0; i < guardBytes; ++i) {
            if (bytes[i] != canaryByte(i)) return false;
        }
        for (std::size_t i = tailStart; i < storage.size() * sizeof(T); ++i) {
            if (bytes[i] != canaryByte(i)) return false;
        }
        return true;
    }

private:
    // Not a plausible float or text: for floats it makes signalling NaNs with varying payloads.
    static std::uint8_t canaryByte(std::size_t i) {
        static constexpr std::uint8_t pattern[4] = {0xa5, 0x5a, 0xa1, 0x7f};
        return pattern[i % 4];
    }

    std::vector<T> storage;
    std::size_t usable;
};

// A stereo pair of guarded channels, with the float** views the process calls take.
struct GuardedStereo {
    GuardedBuffer<float> left;
    GuardedBuffer<float> right;
    float* channels[2];

    explicit GuardedStereo(std::size_t frames, float fill = 0.0f)
        : left(frames, fill), right(frames, fill), channels{left.data(), right.data()} {}
    GuardedStereo(const GuardedStereo&) = delete;
    GuardedStereo& operator=(const GuardedStereo&) = delete;

    bool guardsIntact() const { return left.guardsIntact() && right.guardsIntact(); }
};
