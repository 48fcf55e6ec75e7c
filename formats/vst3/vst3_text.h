// Texts across the VST 3 boundary: the interface's strings are UTF-16, ours are ASCII.
#pragma once

#include <cstddef>

#include "formats/vst3/vst3_abi.h"

// Writes at most `capacity` units, terminator included.
inline void copyToUtf16(vst3::char16* destination, const char* source, std::size_t capacity) {
    if (!destination || capacity == 0) return;
    std::size_t i = 0;
    for (; source && i + 1 < capacity && source[i] != '\0'; ++i)
        destination[i] = static_cast<vst3::char16>(static_cast<unsigned char>(source[i]));
    destination[i] = 0;
}

// False when the text is longer than the buffer or holds anything outside ASCII: no parameter
// text of ours does, so such a text names no value.
inline bool copyFromUtf16(char* destination, const vst3::char16* source, std::size_t capacity) {
    if (!destination || !source || capacity == 0) return false;
    for (std::size_t i = 0; i < capacity; ++i) {
        if (source[i] == 0) {
            destination[i] = '\0';
            return true;
        }
        if (source[i] > 0x7F) return false;
        destination[i] = static_cast<char>(source[i]);
    }
    return false;
}
