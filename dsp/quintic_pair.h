// Two interpolated reads at once, one per lane, for the one-sample-at-a-time path: both ring
// channels of one voice (stereo input), or two voices of the one channel (mono input). The two
// evaluations share every instruction.
#pragma once

#include <emmintrin.h>

#include "dsp/quintic_interpolation.h"

struct ReadPair {
    double first;
    double second;
};

// The operations of interpolateQuintic in the same order, lane by lane, so each lane has the bits
// of the single-channel read.
inline ReadPair readTapPair(const TapIndices& firstTap, const float* firstChannel,
                            const TapIndices& secondTap, const float* secondChannel) {
    const auto pair = [&](int k) {
        return _mm_set_pd(static_cast<double>(secondChannel[secondTap.index[k]]),
                          static_cast<double>(firstChannel[firstTap.index[k]]));
    };
    const __m128d yMinus1 = pair(0);
    const __m128d y0 = pair(1);
    const __m128d y1 = pair(2);
    const __m128d y2 = pair(3);
    const __m128d x = _mm_set_pd(secondTap.fraction, firstTap.fraction);
    const __m128d d1 = _mm_sub_pd(y1, y0);
    const __m128d d2 = _mm_sub_pd(y2, yMinus1);
    const __m128d c1 = _mm_sub_pd(y1, yMinus1);
    const auto times = [](double factor, __m128d v) { return _mm_mul_pd(_mm_set1_pd(factor), v); };
    const __m128d c2 = _mm_add_pd(_mm_sub_pd(yMinus1, times(2.0, y0)), y1);
    const __m128d c3 = _mm_sub_pd(times(9.0, d1), times(3.0, d2));
    const __m128d c4 = _mm_sub_pd(times(5.0, d2), times(15.0, d1));
    const __m128d c5 = _mm_sub_pd(times(6.0, d1), times(2.0, d2));
    __m128d h = _mm_add_pd(c4, _mm_mul_pd(x, c5));
    h = _mm_add_pd(c3, _mm_mul_pd(x, h));
    h = _mm_add_pd(c2, _mm_mul_pd(x, h));
    h = _mm_add_pd(c1, _mm_mul_pd(x, h));
    const __m128d v = _mm_add_pd(y0, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), x), h));
    return {_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))};
}
