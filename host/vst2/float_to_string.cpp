#include "host/vst2/float_to_string.h"

#include <cmath>
#include <cstdint>

void float2string(float value, char* text) {
    constexpr int kWidth = 8;
    double v = value;
    if (!(v <= 99999999.0 && v >= -9999999.0)) return;  // also refuses NaN

    char out[24];
    int length = 0;
    if (v < 0) {
        out[length++] = '-';
        v = -v;
    }
    // Every step below is exact: a float has 24 significant bits and the fraction gains fewer than
    // four bits per digit, far from double's 53.
    const double integerPart = std::floor(v);
    double fraction = v - integerPart;

    char digits[12];
    int digitCount = 0;
    auto whole = static_cast<std::uint32_t>(integerPart);
    do {
        digits[digitCount++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (digitCount > 0) out[length++] = digits[--digitCount];

    out[length++] = '.';
    while (length < kWidth) {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        out[length++] = static_cast<char>('0' + static_cast<int>(digit));
        fraction -= digit;
    }
    for (int i = 0; i < length; ++i) text[i] = out[i];
    text[length] = '\0';
}
