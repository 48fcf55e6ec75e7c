#pragma once

#include <cstdint>

// Raised-cosine crossfade: entry i of n is (cos(pi * i / n) + 1) * 0.5, from 1.0 towards 0.
void fillFadeTable(float* table, std::int32_t length);
