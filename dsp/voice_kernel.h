// The vectorised read-and-mix stage of one staged piece of a block. Deliberately plain data and
// plain functions: the kernels are compiled for different instruction sets and must not share
// inline code with the rest of the library.
#pragma once

#include <cstdint>

// Longest piece a kernel takes at once; its working arrays live on the stack.
constexpr std::int32_t kKernelPiece = 256;

struct KernelPiece {
    const float* ringLeft;
    const float* ringRight;  // null for mono input
    std::int32_t ringLength;
    std::int32_t readStart;  // read position at the piece's first frame
    std::int32_t frames;     // 1 .. kKernelPiece
    const double* mix;         // per frame
    const double* depthScale;  // per frame
    const double* phase1;      // per frame, after the oscillator step
    const double* phase2;      // per frame; used with four voices only
    // Nothing ramps: mix, depthScale, phase1 and phase2 above are not used; the kernel takes these
    // values and steps the oscillators itself, so their serial chains overlap the reads. Buys 2 to
    // 13 % on the SSE2 and AVX2 paths and 10 to 24 % on AVX-512 (measured on an AMD EPYC, Zen 5).
    bool steady;
    double steadyMix;
    double steadyDepthScale;
    double inc1;
    double inc2;
    double* phases;  // the two phases before the piece; the kernel leaves those after it
    double spread;
    bool fourVoices;
    float* outLeft;
    float* outRight;
    double* sumLeft;   // optional
    double* sumRight;  // optional
};

// Built for x86-64 targets only.
void runVoiceKernelSse2(const KernelPiece& piece);
void runVoiceKernelAvx2(const KernelPiece& piece);
void runVoiceKernelAvx512(const KernelPiece& piece);
