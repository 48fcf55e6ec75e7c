// Counts every malloc family call and mutex lock that a watched thread makes, the loaded
// plug-in's own included (its C++ runtime calls malloc, which resolves to these), and can make
// large allocations fail, as on a machine out of memory. Include it in
// one test program only: it defines malloc, calloc, realloc, free and pthread_mutex_lock. Under a
// sanitizer, whose runtime owns malloc, nothing is counted (PEKT_SANITIZER_OWNS_MALLOC).
#pragma once

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PEKT_SANITIZER_OWNS_MALLOC 1
#endif

namespace realtime_watch {
inline thread_local bool watched = false;
inline std::atomic<int> allocations{0};
inline std::atomic<int> locks{0};
// While not 0, every malloc or calloc of at least this many bytes fails (on any thread).
inline std::atomic<std::size_t> failFrom{0};
inline bool fails(std::size_t size) {
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    return limit != 0 && size >= limit;
}
}  // namespace realtime_watch

#ifndef PEKT_SANITIZER_OWNS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    if (realtime_watch::watched) ++realtime_watch::allocations;
    if (realtime_watch::fails(size)) return nullptr;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (realtime_watch::watched) ++realtime_watch::allocations;
    if (count != 0 && realtime_watch::fails(count * size)) return nullptr;
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    if (realtime_watch::watched) ++realtime_watch::allocations;
    return __libc_realloc(block, size);
}
void free(void* block) {
    if (realtime_watch::watched && block) ++realtime_watch::allocations;
    __libc_free(block);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (realtime_watch::watched) ++realtime_watch::locks;
    return next(mutex);
}
}
#endif
