/*
 * Keeps up to eight registered tables in slots that fill front to back, each claimed with an
 * atomic compare-and-swap. Lookups walk the slots in order and stop at the first empty one.
 */
#include "host/gui/embedded_resources.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<const EmbeddedResourceTable*>, 8> tables{};

}  // namespace

bool registerResourceTable(const EmbeddedResourceTable& table) {
    for (auto& slot : tables) {
        const EmbeddedResourceTable* expected = nullptr;
        // A failed exchange loads the slot's current table into expected, so matching &table means
        // it was already registered.
        if (slot.compare_exchange_strong(expected, &table, std::memory_order_acq_rel) ||
            expected == &table)
            return true;
    }
    return false;
}

const EmbeddedResource* findResource(std::int32_t id) {
    for (auto& slot : tables) {
        const EmbeddedResourceTable* table = slot.load(std::memory_order_acquire);
        // Slots are only ever filled in order, so the first empty one ends the filled slots.
        if (!table) break;
        for (std::size_t i = 0; i < table->count; ++i)
            if (table->entries[i].id == id) return &table->entries[i];
    }
    return nullptr;
}
