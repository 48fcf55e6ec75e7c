#include "core/delay_ring.h"

#include <algorithm>
#include <new>

DelayRing::~DelayRing() {
    delete[] left;
    delete[] right;
}

bool DelayRing::resize(std::int32_t length) {
    // The same length again (hosts resend their rate on every activation): the channels are
    // zeroed where they are, without fresh memory to map and fault in.
    if (length == ringLength && isAllocated()) {
        clear();
        packed.store(pack({0, 0}), std::memory_order_relaxed);
        return true;
    }
    float* newLeft = new (std::nothrow) float[length]();
    float* newRight = new (std::nothrow) float[length]();
    if (!newLeft || !newRight) {
        delete[] newLeft;
        delete[] newRight;
        return false;
    }
    delete[] left;
    delete[] right;
    left = newLeft;
    right = newRight;
    ringLength = length;
    written.store(false, std::memory_order_relaxed);
    packed.store(pack({0, 0}), std::memory_order_relaxed);
    return true;
}

void DelayRing::clear() {
    if (!isAllocated() || !written.load(std::memory_order_relaxed)) return;
    std::fill_n(left, ringLength, 0.0f);
    std::fill_n(right, ringLength, 0.0f);
    written.store(false, std::memory_order_relaxed);
}

void DelayRing::placeWrite(double delaySamples) {
    std::uint64_t current = packed.load(std::memory_order_relaxed);
    std::uint64_t placed;
    do {
        const std::int32_t read = unpack(current).read;
        auto write = static_cast<std::int32_t>(read + delaySamples);
        if (write >= ringLength) write -= ringLength;
        placed = pack({read, write});
    } while (!packed.compare_exchange_weak(current, placed, std::memory_order_relaxed));
}

void DelayRing::commit(const Positions& before, const DelayRingView& advanced, std::int32_t n) {
    constexpr auto relaxed = std::memory_order_relaxed;
    std::uint64_t expected = pack(before);
    std::uint64_t desired = pack({advanced.readPosition, advanced.writePosition});
    while (!packed.compare_exchange_weak(expected, desired, relaxed, relaxed)) {
        const std::int32_t moved = unpack(expected).write;
        desired = pack({advanced.readPosition,
                        moved == before.write ? advanced.writePosition : (moved + n) % ringLength});
    }
}

void DelayRing::clearBehindRead(std::int32_t n) {
    if (n <= 0) return;
    const std::int32_t read = positions().read;
    const std::int32_t start = read - n;
    for (float* cells : {left, right}) {
        if (start >= 0) {
            std::fill(cells + start, cells + read, 0.0f);
        } else {
            std::fill(cells + start + ringLength, cells + ringLength, 0.0f);
            std::fill(cells, cells + read, 0.0f);
        }
    }
}
