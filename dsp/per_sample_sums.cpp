#include "dsp/per_sample_loop.h"

void renderPerSampleWithSums(BlockRun& run, DelayRingView& ring, FadeTableView fade,
                             const float* const* inputs, float* const* outputs,
                             std::int32_t begin, std::int32_t end, const VoiceSums* sums) {
    renderPerSampleKeeping<true>(run, ring, fade, inputs, outputs, begin, end, sums);
}
