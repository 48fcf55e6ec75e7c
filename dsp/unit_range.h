#pragma once

// Brings a normalised parameter into 0..1 for the arithmetic that positions depend on; a value that
// is not a number counts as 0. Values already inside 0..1 pass unchanged, bit for bit.
inline float clampUnit(float value) {
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}
