// Operations on four 32-bit whole numbers in one SSE2 register: how the SSE2 and the AVX2 kernels
// both hold the cell numbers of four frames. Included inside each kernel file's anonymous
// namespace after PEKT_OP is defined, so each file compiles its own copy for its own
// instruction set and none can stand in for another's.
struct FourWholeLanes {
    using Whole = __m128i;
    PEKT_OP __m128i subWhole(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    PEKT_OP void storeCells(std::int32_t* cells, __m128i offset, std::int32_t first) {
        const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(first), _mm_set_epi32(3, 2, 1, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_add_epi32(offset, lanes));
    }
    // Bit k set when lane k holds the same value as lane 0.
    PEKT_OP int laneMatch(__m128i v) {
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))));
    }
    PEKT_OP std::int32_t firstLane(__m128i v) { return _mm_cvtsi128_si32(v); }
};
