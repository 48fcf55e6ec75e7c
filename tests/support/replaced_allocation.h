// Replaces the global operator new and delete of a test program with testAllocate and
// testRelease, which the program defines (to count allocations or make some fail). Included by
// exactly one file of the program. testAllocate answers null for an allocation that fails.
#pragma once

#include <cstddef>
#include <new>

void* testAllocate(std::size_t size);
void testRelease(void* p);

void* operator new(std::size_t size) {
    if (void* p = testAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = testAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return testAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return testAllocate(size); }
void operator delete(void* p) noexcept { testRelease(p); }
void operator delete[](void* p) noexcept { testRelease(p); }
void operator delete(void* p, std::size_t) noexcept { testRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { testRelease(p); }
