#pragma once

#include <cstddef>

// Copies source into destination, writing at most capacity bytes including the terminating zero,
// so a host buffer of that size is never overrun. A null destination or zero capacity writes
// nothing.
inline void copyText(char* destination, const char* source, std::size_t capacity) {
    if (!destination || capacity == 0) return;
    std::size_t i = 0;
    if (source) {
        for (; i + 1 < capacity && source[i] != '\0'; ++i) destination[i] = source[i];
    }
    destination[i] = '\0';
}
