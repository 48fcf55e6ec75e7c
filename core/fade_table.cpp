#include "core/fade_table.h"

#include <cmath>
#include <numbers>

void fillFadeTable(float* table, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) {
        const double angle = std::numbers::pi * static_cast<double>(i) / static_cast<double>(length);
        table[i] = static_cast<float>((std::cos(angle) + 1.0) * 0.5);
    }
}
