// The staged kernel with four frames per vector. This file alone is compiled for AVX2 (without
// FMA); it is called only after the processor reported AVX2, and everything in it has internal
// linkage so no AVX2 code can stand in for an inline function used elsewhere.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "dsp/tap_reach.h"
#include "dsp/voice_arithmetic.h"
#include "dsp/voice_kernel.h"

#define PEKT_OP __attribute__((always_inline)) static

namespace {

#include "dsp/kernel_whole_lanes_sse2.h"

struct VectorLanes : FourWholeLanes {
    using Vec = double __attribute__((vector_size(32)));  // __m256d without its may_alias
    static constexpr int kLanes = 4;
    static constexpr int kRegisters = 1;  // registers per vector
    static constexpr bool kSplitRuns = false;
    PEKT_OP __m256d set(double v) { return _mm256_set1_pd(v); }
    PEKT_OP __m256d loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    PEKT_OP __m256d truncate(__m256d v) {
        return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    PEKT_OP __m256d gather(const double* values, const std::int32_t* cells) {
        return _mm256_set_pd(values[cells[3]], values[cells[2]], values[cells[1]], values[cells[0]]);
    }
    // Lanes as 32-bit whole numbers, truncated toward zero (positions are far below 2^31).
    PEKT_OP __m128i wholeNumbers(__m256d v) { return _mm256_cvttpd_epi32(v); }
    PEKT_OP void addToFloats(float* out, __m256d v) {
        const __m256d held = _mm256_cvtps_pd(_mm_loadu_ps(out));
        _mm_storeu_ps(out, _mm256_cvtpd_ps(held + v));
    }
};

#include "dsp/voice_kernel_body.h"

}  // namespace

void runVoiceKernelAvx2(const KernelPiece& piece) { runKernel(piece); }
