// The staged kernel with eight frames per vector. This file alone is compiled for AVX-512 F and
// VL (without FMA); it is called only after the processor reported both and the system enabled
// their registers, and everything in it has internal linkage so no AVX-512 code can stand in for
// an inline function used elsewhere.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "dsp/tap_reach.h"
#include "dsp/voice_arithmetic.h"
#include "dsp/voice_kernel.h"

#define PEKT_OP __attribute__((always_inline)) static

namespace {

struct VectorLanes {
    using Vec = double __attribute__((vector_size(64)));  // __m512d without its may_alias
    using Whole = __m256i;
    static constexpr int kLanes = 8;
    static constexpr int kRegisters = 1;  // registers per vector
    static constexpr bool kSplitRuns = true;
    PEKT_OP __m512d set(double v) { return _mm512_set1_pd(v); }
    PEKT_OP __m512d loadFloats(const float* p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
    PEKT_OP __m512d truncate(__m512d v) {
        return _mm512_roundscale_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    PEKT_OP __m512d gather(const double* values, const std::int32_t* cells) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
        return _mm512_i32gather_pd(index, values, sizeof(double));
    }
    // Lanes as 32-bit whole numbers, truncated toward zero (positions are far below 2^31).
    PEKT_OP __m256i wholeNumbers(__m512d v) { return _mm512_cvttpd_epi32(v); }
    PEKT_OP __m256i subWhole(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
    PEKT_OP void storeCells(std::int32_t* cells, __m256i offset, std::int32_t first) {
        const __m256i lanes =
            _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), _mm256_add_epi32(offset, lanes));
    }
    // Bit k set when lane k holds the same value as lane 0.
    PEKT_OP int laneMatch(__m256i v) {
        return _mm256_cmpeq_epi32_mask(v, _mm256_broadcastd_epi32(_mm256_castsi256_si128(v)));
    }
    // Lanes that all read cell first or first + 1 beyond their own: those reading first + 1 as bits
    // (lane k in bit k), or -1 when the lanes spread wider.
    PEKT_OP int splitRun(__m256i v, std::int32_t& first) {
        const __m256i lane0 = _mm256_broadcastd_epi32(_mm256_castsi256_si128(v));
        const __m256i one = _mm256_set1_epi32(1);
        const int same = _mm256_cmpeq_epi32_mask(v, lane0);
        const int above = _mm256_cmpeq_epi32_mask(v, _mm256_add_epi32(lane0, one));
        const int below = _mm256_cmpeq_epi32_mask(v, _mm256_sub_epi32(lane0, one));
        first = _mm_cvtsi128_si32(_mm256_castsi256_si128(v));
        if ((same | above) == 0xff) return above;
        if ((same | below) == 0xff) {
            first -= 1;
            return same;
        }
        return -1;
    }
    // Lanes of p, those marked in further from p + 1.
    PEKT_OP __m512d loadSplit(const double* p, int further) {
        return _mm512_mask_loadu_pd(_mm512_loadu_pd(p), static_cast<__mmask8>(further), p + 1);
    }
    PEKT_OP std::int32_t firstLane(__m256i v) {
        return _mm_cvtsi128_si32(_mm256_castsi256_si128(v));
    }
    PEKT_OP void addToFloats(float* out, __m512d v) {
        const __m512d held = _mm512_cvtps_pd(_mm256_loadu_ps(out));
        _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_add_pd(held, v)));
    }
};

#include "dsp/voice_kernel_body.h"

}  // namespace

void runVoiceKernelAvx512(const KernelPiece& piece) { runKernel(piece); }
