// The staged kernel for the baseline every x86-64 processor runs. Its vectors are pairs of SSE2
// registers, four frames each: the per-group work (run tests, cell numbers, branches) is then
// spread over as many frames as on the AVX2 path, while the arithmetic stays two lanes wide.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "dsp/tap_reach.h"
#include "dsp/voice_arithmetic.h"
#include "dsp/voice_kernel.h"

#define PEKT_OP __attribute__((always_inline)) static

namespace {

#include "dsp/kernel_whole_lanes_sse2.h"

// Frames 0 and 1 of a group in lo, frames 2 and 3 in hi; a double stands for all four.
struct Pair {
    __m128d lo;
    __m128d hi;
    Pair() = default;
    Pair(__m128d low, __m128d high) : lo(low), hi(high) {}
    Pair(double v) : lo(_mm_set1_pd(v)), hi(lo) {}
};

PEKT_OP inline Pair operator+(Pair a, Pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
PEKT_OP inline Pair operator-(Pair a, Pair b) { return {a.lo - b.lo, a.hi - b.hi}; }
PEKT_OP inline Pair operator*(Pair a, Pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
PEKT_OP inline void store(double* p, Pair v) {
    _mm_storeu_pd(p, v.lo);
    _mm_storeu_pd(p + 2, v.hi);
}

struct VectorLanes : FourWholeLanes {
    using Vec = Pair;
    static constexpr int kLanes = 4;
    static constexpr int kRegisters = 2;  // registers per vector
    static constexpr bool kSplitRuns = false;
    PEKT_OP Pair set(double v) { return Pair(v); }
    PEKT_OP Pair hidden(Pair v) {
        asm("" : "+x"(v.lo), "+x"(v.hi));
        return v;
    }
    PEKT_OP void pin(Pair& v) { asm volatile("" : "+x"(v.lo), "+x"(v.hi)); }
    PEKT_OP Pair load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    PEKT_OP Pair loadFloats(const float* p) {
        const __m128 v = _mm_loadu_ps(p);
        return {_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v))};
    }
    // Toward zero, as the conversion to an integer does (positions are far below 2^31).
    PEKT_OP Pair truncate(Pair v) {
        return {_mm_cvtepi32_pd(_mm_cvttpd_epi32(v.lo)), _mm_cvtepi32_pd(_mm_cvttpd_epi32(v.hi))};
    }
    PEKT_OP Pair gather(const double* values, const std::int32_t* cells) {
        return {_mm_set_pd(values[cells[1]], values[cells[0]]),
                _mm_set_pd(values[cells[3]], values[cells[2]])};
    }
    // Lanes as 32-bit whole numbers, truncated toward zero (positions are far below 2^31).
    PEKT_OP __m128i wholeNumbers(Pair v) {
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(v.lo), _mm_cvttpd_epi32(v.hi));
    }
    PEKT_OP void addToFloats(float* out, Pair v) {
        const __m128 held = _mm_loadu_ps(out);
        const __m128d low = _mm_add_pd(_mm_cvtps_pd(held), v.lo);
        const __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(held, held)), v.hi);
        _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
    }
};

#include "dsp/voice_kernel_body.h"

}  // namespace

void runVoiceKernelSse2(const KernelPiece& piece) { runKernel(piece); }
