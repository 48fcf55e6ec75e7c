#include "dsp/per_sample_path.h"

#include "dsp/per_sample_loop.h"

void renderPerSample(BlockRun& run, DelayRingView& ring, FadeTableView fade,
                     const float* const* inputs, float* const* outputs, std::int32_t begin,
                     std::int32_t end, const VoiceSums* sums) {
    if (sums) {
        renderPerSampleWithSums(run, ring, fade, inputs, outputs, begin, end, sums);
    } else {
        renderPerSampleKeeping<false>(run, ring, fade, inputs, outputs, begin, end, nullptr);
    }
}
