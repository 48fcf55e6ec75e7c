// The staged kernel with two frames per vector: the baseline every x86-64 processor runs.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/voice_kernel.h"

#define PEKT_OP __attribute__((always_inline)) static

namespace {

struct Sse2Ops {
    PEKT_OP __m128d set(double v) { return _mm_set1_pd(v); }
    PEKT_OP __m128d load(const double* p) { return _mm_loadu_pd(p); }
    PEKT_OP void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
    PEKT_OP __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
    PEKT_OP __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
    PEKT_OP __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
    // Toward zero, as the conversion to an integer does (positions are far below 2^31).
    PEKT_OP __m128d truncate(__m128d v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
    PEKT_OP __m128d gather(const double* values, const std::int32_t* cells) {
        return _mm_set_pd(values[cells[1]], values[cells[0]]);
    }
    PEKT_OP void storeCells(std::int32_t* cells, __m128d offset, std::int32_t first) {
        const __m128i whole = _mm_add_epi32(_mm_cvttpd_epi32(offset),
                                            _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(0, 0, 1, 0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cells), whole);
    }
    // Bit k set when lane k holds the same value as lane 0.
    PEKT_OP int laneMatch(__m128d v) { return _mm_movemask_pd(_mm_cmpeq_pd(v, _mm_unpacklo_pd(v, v))); }
    PEKT_OP std::int32_t firstLane(__m128d v) { return _mm_cvttsd_si32(v); }
    PEKT_OP void addToFloats(float* out, __m128d v) {
        const __m128 held = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(out)));
        const __m128 sum = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(held), v));
        _mm_store_sd(reinterpret_cast<double*>(out), _mm_castps_pd(sum));
    }
};

struct V {
    using Vec = __m128d;
    using Ops = Sse2Ops;
    static constexpr int kLanes = 2;
    static constexpr int kAllLanes = 3;
};

#include "dsp/voice_kernel_body.h"

}  // namespace

void runVoiceKernelSse2(const KernelPiece& piece) { runKernel(piece); }
