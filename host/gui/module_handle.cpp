#include "host/gui/module_handle.h"

#include <atomic>

namespace {
std::atomic<void*> moduleHandle{nullptr};
}

void setModuleHandle(void* handle) { moduleHandle.store(handle, std::memory_order_relaxed); }

void* getModuleHandle() { return moduleHandle.load(std::memory_order_relaxed); }
