// The staged kernel with two frames per vector: the baseline every x86-64 processor runs.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/voice_kernel.h"

namespace {

struct ScalarOps {
    __attribute__((always_inline)) static double set(double v) { return v; }
    __attribute__((always_inline)) static double load(const double* p) { return *p; }
    __attribute__((always_inline)) static void store(double* p, double v) { *p = v; }
    __attribute__((always_inline)) static double add(double a, double b) { return a + b; }
    __attribute__((always_inline)) static double sub(double a, double b) { return a - b; }
    __attribute__((always_inline)) static double mul(double a, double b) { return a * b; }
    __attribute__((always_inline)) static double truncate(double v) { return static_cast<std::int32_t>(v); }
    __attribute__((always_inline)) static bool allLikeFirst(double) { return true; }
    __attribute__((always_inline)) static double first(double v) { return v; }
    __attribute__((always_inline)) static double gather(const double* values, const std::int32_t* cells) { return values[cells[0]]; }
    __attribute__((always_inline)) static void storeCells(std::int32_t* cells, double offset, std::int32_t first) {
        *cells = first + static_cast<std::int32_t>(offset);
    }
    __attribute__((always_inline)) static void addToFloats(float* out, double v) { *out = static_cast<float>(*out + v); }
};

struct S {
    using Vec = double;
    using Ops = ScalarOps;
    static constexpr int kLanes = 1;
};

struct Sse2Ops {
    __attribute__((always_inline)) static __m128d set(double v) { return _mm_set1_pd(v); }
    __attribute__((always_inline)) static __m128d load(const double* p) { return _mm_loadu_pd(p); }
    __attribute__((always_inline)) static void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
    __attribute__((always_inline)) static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
    __attribute__((always_inline)) static __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
    __attribute__((always_inline)) static __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
    __attribute__((always_inline)) static __m128d truncate(__m128d v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
    __attribute__((always_inline)) static bool allLikeFirst(__m128d v) {
        return _mm_movemask_pd(_mm_cmpeq_pd(v, _mm_unpacklo_pd(v, v))) == 3;
    }
    __attribute__((always_inline)) static double first(__m128d v) { return _mm_cvtsd_f64(v); }
    __attribute__((always_inline)) static __m128d gather(const double* values, const std::int32_t* cells) {
        return _mm_set_pd(values[cells[1]], values[cells[0]]);
    }
    __attribute__((always_inline)) static void storeCells(std::int32_t* cells, __m128d offset, std::int32_t first) {
        const __m128i whole = _mm_add_epi32(_mm_cvttpd_epi32(offset), _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(0, 0, 1, 0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cells), whole);
    }
    __attribute__((always_inline)) static void addToFloats(float* out, __m128d v) {
        const __m128 held = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(out)));
        const __m128 sum = _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(held), v));
        _mm_store_sd(reinterpret_cast<double*>(out), _mm_castps_pd(sum));
    }
};

struct V {
    using Vec = __m128d;
    using Ops = Sse2Ops;
    static constexpr int kLanes = 2;
};

constexpr int kStereoGroup = 2;
constexpr int kMonoGroup = 2;

#include "dsp/voice_kernel_body.h"

}  // namespace

void runVoiceKernelSse2(const KernelPiece& piece) { runKernel(piece); }
