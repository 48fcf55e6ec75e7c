// The points of one block's parameter queues, one queue per parameter, read in time order
// without copying them: each queue is in time order already, so the next point is the earliest
// of the queues' next points. Queues of ids the effect does not have are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "formats/vst3/vst3_abi.h"

class QueuePoints {
public:
    // Far more than a host sends for nine parameters (one queue each); the points of any queue
    // past these are taken at the block's start, so none is lost.
    static constexpr int kMaxQueues = 32;

    // `isKnown(id)` says whether a queue's id names a parameter.
    template <typename IsKnown>
    QueuePoints(vst3::IParameterChanges* changes, IsKnown isKnown) {
        const vst3::int32 count = changes ? changes->getParameterCount() : 0;
        for (vst3::int32 i = 0; i < count; ++i) {
            vst3::IParamValueQueue* queue = changes->getParameterData(i);
            if (!queue || !isKnown(queue->getParameterId())) continue;
            const vst3::int32 points = queue->getPointCount();
            if (points <= 0) continue;
            if (used == kMaxQueues) {
                overflow = changes;
                overflowFrom = i;
                break;
            }
            queues[static_cast<std::size_t>(used)] = {queue, 0, points};
            total += static_cast<std::uint32_t>(points);
            ++used;
        }
    }

    // Every point, for runInPieces.
    std::uint32_t count() const { return total; }
    // The frame of the next point (a negative offset counts as 0).
    std::uint32_t nextTime() {
        const Cursor* cursor = earliest();
        return cursor ? cursor->time : 0;
    }
    // Hands the next point to apply(id, value) and moves past it.
    template <typename Apply>
    void applyNext(Apply apply) {
        Cursor* cursor = earliest();
        if (!cursor) return;
        apply(cursor->queue->getParameterId(), cursor->value);
        ++cursor->next;
        cursor->loaded = false;
        chosen = nullptr;
    }
    // The points of queues past kMaxQueues, in queue order.
    template <typename IsKnown, typename Apply>
    void applyOverflow(IsKnown isKnown, Apply apply) {
        if (!overflow) return;
        const vst3::int32 count = overflow->getParameterCount();
        for (vst3::int32 i = overflowFrom; i < count; ++i) {
            vst3::IParamValueQueue* queue = overflow->getParameterData(i);
            if (!queue || !isKnown(queue->getParameterId())) continue;
            for (vst3::int32 p = 0; p < queue->getPointCount(); ++p) {
                vst3::int32 offset = 0;
                vst3::ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) == vst3::kResultOk) apply(queue->getParameterId(), value);
            }
        }
    }

private:
    struct Cursor {
        vst3::IParamValueQueue* queue = nullptr;
        vst3::int32 next = 0;
        vst3::int32 points = 0;
        bool loaded = false;
        std::uint32_t time = 0;
        vst3::ParamValue value = 0.0;
    };

    Cursor* earliest() {
        if (chosen) return chosen;
        for (int i = 0; i < used; ++i) {
            Cursor& cursor = queues[static_cast<std::size_t>(i)];
            if (cursor.next >= cursor.points) continue;
            if (!cursor.loaded) {
                vst3::int32 offset = 0;
                vst3::ParamValue value = 0.0;
                // A point the queue will not give carries no value, which applying refuses.
                if (cursor.queue->getPoint(cursor.next, offset, value) != vst3::kResultOk) {
                    offset = 0;
                    value = std::numeric_limits<double>::quiet_NaN();
                }
                cursor.time = offset > 0 ? static_cast<std::uint32_t>(offset) : 0;
                cursor.value = value;
                cursor.loaded = true;
            }
            if (!chosen || cursor.time < chosen->time) chosen = &cursor;
        }
        return chosen;
    }

    std::array<Cursor, kMaxQueues> queues{};
    int used = 0;
    std::uint32_t total = 0;
    Cursor* chosen = nullptr;
    vst3::IParameterChanges* overflow = nullptr;
    vst3::int32 overflowFrom = 0;
};
