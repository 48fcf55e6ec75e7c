// Body of the staged read-and-mix kernel, included once per instruction set inside that file's
// anonymous namespace. The including file defines the macro PEKT_OP and VectorLanes: Vec, several
// frames side by side with +, - and * like a double; Whole, their cell numbers as 32-bit whole
// numbers; and the operations that differ between instruction sets (broadcast, conversions,
// truncation, gather, lane compares). ScalarLane, one frame at a time for the frames left over,
// is defined here. Functions written for either take them as `Lanes`.
//
// The flow of one piece:
//   writes        the staged path has already stored the piece's input in the ring and run its
//                 ramps (staged_path.cpp), so every cell a voice reads holds its final value;
//   coefficients  formCoefficients copies the cells the piece can reach and forms the
//                 interpolating polynomial of each cell once: it depends only on the four ring
//                 samples around the cell, so every voice that lands there shares it;
//   placement     placeAt turns each frame's oscillator phases into every voice's cell and
//                 fraction (Work);
//   reads         accumulateAt evaluates each voice's polynomial at its fraction, weighs the
//                 voices by Spread, scales the sums by Mix and adds them onto the outputs.
//
// The arithmetic itself is voice_arithmetic.h's, the per-sample path's too, so each lane produces
// that path's bits. The including file includes that header and tap_reach.h before its namespace.

struct ScalarLane {
    using Vec = double;
    using Whole = std::int32_t;
    static constexpr int kLanes = 1;
    static constexpr int kRegisters = 1;
    static constexpr bool kSplitRuns = false;
    PEKT_OP double loadFloats(const float* p) { return *p; }
    PEKT_OP double truncate(double v) { return static_cast<std::int32_t>(v); }
    PEKT_OP double gather(const double* values, const std::int32_t* cells) { return values[cells[0]]; }
    PEKT_OP std::int32_t wholeNumbers(double v) { return static_cast<std::int32_t>(v); }
    PEKT_OP std::int32_t subWhole(std::int32_t a, std::int32_t b) { return a - b; }
    PEKT_OP void storeCells(std::int32_t* cells, std::int32_t offset, std::int32_t first) {
        *cells = first + offset;
    }
    PEKT_OP int laneMatch(std::int32_t) { return 1; }
    PEKT_OP std::int32_t firstLane(std::int32_t v) { return v; }
    PEKT_OP void addToFloats(float* out, double v) { *out = static_cast<float>(*out + v); }
};

#define PEKT_KERNEL_INLINE __attribute__((always_inline)) inline

// The lane operations every instruction set shares. A vector type that is not one register (the
// SSE2 pair) supplies its own pins and loads, which these then use; a copy through memory would
// otherwise go by way of the stack.

// Every lane v; each vector type supplies its broadcast instruction.
template <class Lanes>
PEKT_KERNEL_INLINE typename Lanes::Vec set(double v) {
    if constexpr (Lanes::kLanes == 1) {
        return v;
    } else {
        return Lanes::set(v);
    }
}

// The value in a register the compiler cannot see into.
template <class Lanes>
PEKT_KERNEL_INLINE typename Lanes::Vec hidden(typename Lanes::Vec v) {
    if constexpr (requires { Lanes::hidden(v); }) {
        return Lanes::hidden(v);
    } else {
        asm("" : "+v"(v));
        return v;
    }
}

// An empty statement that needs the value in its register and may change it.
template <class Lanes>
PEKT_KERNEL_INLINE void pin(typename Lanes::Vec& v) {
    if constexpr (requires { Lanes::pin(v); }) {
        Lanes::pin(v);
    } else {
        asm volatile("" : "+v"(v));
    }
}

// The lane mask with every lane's bit set, as laneMatch gives it when all lanes agree.
template <class Lanes>
constexpr int allLanes = (1 << Lanes::kLanes) - 1;

// The constant 2 in a register the compiler cannot see into, for the doublings in the polynomial's
// coefficients and the oscillator shape. Multiplying by it gives the same bits as the addition
// x + x the compiler would otherwise make, but keeps the work on the multipliers: the adders are
// the busier units in every pass. Buys up to 5 % on the AVX2 path (measured on an AMD EPYC, Zen 5).
template <class Lanes>
PEKT_KERNEL_INLINE typename Lanes::Vec opaqueTwo() {
    return hidden<Lanes>(set<Lanes>(2.0));
}

// Empty statements, kept in their order, that need each chain's value and may change it: the
// compiler cannot start a chain's next step before them, so the instructions reach the processor
// step by step and its scheduler always holds independent work from every chain. Only where the
// chains fit in half the registers; more would be spilled to memory. Buys about 7 % on the SSE2
// path with two voices and stereo input (measured on an AMD EPYC, Zen 5).
template <class Lanes, int Chains>
PEKT_KERNEL_INLINE void keepInOrder(typename Lanes::Vec (&h)[Chains]) {
    if constexpr (Chains * Lanes::kRegisters <= 8) {
#pragma GCC unroll 8
        for (int c = 0; c < Chains; ++c) pin<Lanes>(h[c]);
    }
}

// Loads and stores of whole vectors, unaligned.
template <class Lanes>
PEKT_KERNEL_INLINE typename Lanes::Vec load(const double* p) {
    if constexpr (requires { Lanes::load(p); }) {
        return Lanes::load(p);
    } else {
        typename Lanes::Vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

template <class Vec>
PEKT_KERNEL_INLINE void store(double* p, Vec v) {
    std::memcpy(p, &v, sizeof v);
}

// Cells the taps of a piece can reach: from the read position up to kTapReach cells beyond the
// last frame's read position.
constexpr std::int32_t kTapSpan = kTapReach + 1;
constexpr std::int32_t kCells = kKernelPiece + kTapSpan;

// Per channel: the staged ring samples (as doubles) and the polynomial coefficients of each cell.
// Cell u interpolates between samples u and u + 1 of the piece, from samples u - 1 to u + 2; its
// constant coefficient is sample u itself.
struct Coefficients {
    alignas(64) double y[kCells];
    alignas(64) double c1[kCells];
    alignas(64) double c2[kCells];
    alignas(64) double c3[kCells];
    alignas(64) double c4[kCells];
    alignas(64) double c5[kCells];
};

// Both channels in one block of memory, so one base register reaches every coefficient.
struct PieceCoefficients {
    alignas(64) double before[8];  // read when cell 0 is formed with the others, then re-formed
    Coefficients channel[2];
};

// Offsets from a channel's sample array to its coefficient arrays and to the other channel's
// samples, so that every load of a tap is one base register plus a constant.
constexpr std::int32_t kC1 = kCells, kC2 = 2 * kCells, kC3 = 3 * kCells, kC4 = 4 * kCells,
                       kC5 = 5 * kCells;
constexpr std::int32_t kNextChannel = sizeof(Coefficients) / sizeof(double);
static_assert(kNextChannel == 6 * kCells);

// The coefficients of cells u .. u + lanes - 1 from samples u - 1 .. u + lanes + 1.
template <class Lanes>
PEKT_KERNEL_INLINE void formCoefficientsAt(Coefficients& k, std::int32_t u,
                                           typename Lanes::Vec yMinus1, typename Lanes::Vec y0,
                                           typename Lanes::Vec y1, typename Lanes::Vec y2) {
    const auto q = quinticThrough(yMinus1, y0, y1, y2, opaqueTwo<Lanes>());
    store(k.c1 + u, q.c1);
    store(k.c2 + u, q.c2);
    store(k.c3 + u, q.c3);
    store(k.c4 + u, q.c4);
    store(k.c5 + u, q.c5);
}

// From the staged samples.
template <class Lanes>
PEKT_KERNEL_INLINE void formCoefficientsAt(Coefficients& k, std::int32_t u) {
    formCoefficientsAt<Lanes>(k, u, load<Lanes>(k.y + u - 1), load<Lanes>(k.y + u),
                              load<Lanes>(k.y + u + 1), load<Lanes>(k.y + u + 2));
}

// Straight from the ring's floats (sample t of the piece at samples[t]), staging sample u too.
template <class Lanes>
PEKT_KERNEL_INLINE void formCoefficientsFrom(Coefficients& k, const float* samples,
                                             std::int32_t u) {
    const auto y0 = Lanes::loadFloats(samples + u);
    store(k.y + u, y0);
    formCoefficientsAt<Lanes>(k, u, Lanes::loadFloats(samples + u - 1), y0,
                              Lanes::loadFloats(samples + u + 1),
                              Lanes::loadFloats(samples + u + 2));
}

void formCoefficients(Coefficients& k, const float* channel, std::int32_t ringLength,
                      std::int32_t readStart, std::int32_t frames) {
    // Taps of frame i lie in cells i .. i + kTapReach beyond the read start, wrapping at the
    // ring's end.
    const std::int32_t cells = frames + kTapSpan - 1;
    // Polynomial cells 0 .. cells - 3, the last whose four samples are staged. Cell 0, from the
    // sample before the piece, is read only where a voice's offset is a rounding step below 0.
    const std::int32_t last = cells - 3;
    std::int32_t u = 0;
    if (readStart >= 1 && readStart + cells <= ringLength) {
        const float* samples = channel + readStart;
        for (; u + VectorLanes::kLanes - 1 <= last; u += VectorLanes::kLanes) {
            formCoefficientsFrom<VectorLanes>(k, samples, u);
        }
        for (; u <= last; ++u) formCoefficientsFrom<ScalarLane>(k, samples, u);
        return;
    }
    const std::int32_t beforeWrap = ringLength - readStart < cells ? ringLength - readStart : cells;
    for (std::int32_t t = 0; t < beforeWrap; ++t) k.y[t] = channel[readStart + t];
    for (std::int32_t t = beforeWrap; t < cells; ++t) k.y[t] = channel[t - beforeWrap];
    for (; u + VectorLanes::kLanes - 1 <= last; u += VectorLanes::kLanes) {
        formCoefficientsAt<VectorLanes>(k, u);
    }
    for (; u <= last; ++u) formCoefficientsAt<ScalarLane>(k, u);
    // Cell 0 once more, from the ring's sample before the piece: a Depth ramp that ends a rounding
    // step below 0 has the piece's first frame read it (the per-sample path's first index at read
    // position - 1, the ring's last cell at read position 0).
    const float before = channel[readStart == 0 ? ringLength - 1 : readStart - 1];
    formCoefficientsAt<ScalarLane>(k, 0, before, k.y[0], k.y[1], k.y[2]);
}

// The polynomial of the cells at `at` (a channel's samples), lane k at at[k] or, where the vector
// type reads split runs, at[k + 1] for the lanes marked in further.
template <class Lanes, bool Split>
PEKT_KERNEL_INLINE Quintic<typename Lanes::Vec> quinticOfRun(const double* at, int further) {
    const auto coefficient = [&](std::int32_t offset) __attribute__((always_inline)) {
        if constexpr (Split) {
            return Lanes::loadSplit(at + offset, further);
        } else {
            return load<Lanes>(at + offset);
        }
    };
    return {coefficient(0),   coefficient(kC1), coefficient(kC2),
            coefficient(kC3), coefficient(kC4), coefficient(kC5)};
}

// The polynomial of each lane's own cell.
template <class Lanes>
PEKT_KERNEL_INLINE Quintic<typename Lanes::Vec> quinticOfCells(const Coefficients& k,
                                                               const std::int32_t* cells) {
    return {Lanes::gather(k.y, cells),  Lanes::gather(k.c1, cells), Lanes::gather(k.c2, cells),
            Lanes::gather(k.c3, cells), Lanes::gather(k.c4, cells), Lanes::gather(k.c5, cells)};
}

constexpr std::int32_t kSplitShift = 16;
constexpr std::int32_t kRunCell = (1 << kSplitShift) - 1;

// The voices in the order the sums take them: A, C, D, B.
enum Voice { kA, kC, kD, kB };

// Where each voice reads, one entry per frame: the fraction, the polynomial cell relative to the
// piece, and at the first frame of each group the cell of its first lane when lane k reads cell
// u + k (the usual case), or -1. Where the vector type reads split runs (lane k reading cell u + k
// or u + k + 1), the lanes that read one cell further are marked in bits 16 and up: at full Depth
// with four voices that buys AVX-512 3 to 6 % (measured on an AMD EPYC, Zen 5).
struct Work {
    alignas(64) double fraction[4][kKernelPiece];
    alignas(64) std::int32_t cell[4][kKernelPiece];
    alignas(64) std::int32_t run[4][kKernelPiece];
};

// Where one voice's lanes read: one number when they read a run of cells (the cell is one past
// the first tap), or a split run where the vector type reads those, each lane's cell otherwise.
template <class Lanes>
PEKT_KERNEL_INLINE void recordCells(Work& work, int voice, std::int32_t i,
                                    typename Lanes::Whole offset) {
    if (Lanes::laneMatch(offset) == allLanes<Lanes>) {
        work.run[voice][i] = i + 1 + Lanes::firstLane(offset);
        return;
    }
    if constexpr (Lanes::kSplitRuns) {
        std::int32_t first;
        const int further = Lanes::splitRun(offset, first);
        if (further >= 0) {
            work.run[voice][i] = (i + 1 + first) | further << kSplitShift;
            return;
        }
    }
    work.run[voice][i] = -1;
    Lanes::storeCells(work.cell[voice] + i, offset, i + 1);
}

PEKT_KERNEL_INLINE std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

PEKT_KERNEL_INLINE double doubleOf(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Sign and exponent of a double: the numbers that share them are the multiples of one unit.
PEKT_KERNEL_INLINE std::uint64_t binadeOf(double v) { return bitsOf(v) >> 52; }

// One oscillator's phases over a steady piece, a group of frames at a time where that gives the
// bits of stepping frame by frame. Inside one binade the phases are multiples of its unit u, and
// each step adds the increment rounded to u, the same d every time, unless the increment lies
// exactly halfway between two multiples (then the rounding depends on the phase). The phase j steps
// on is then phase + j x d, formed exactly: both terms and the sum are multiples of u inside the
// binade. A group takes this form when its last phase stays in the binade of the phase before it
// and, moving toward zero, off the binade's edge (a step reaching it rounds on the finer units
// below); the serial chain then holds one addition per group instead of one per frame. Buys 6 to
// 12 % on the SSE2 path, 5 to 10 % on AVX2 and 12 to 29 % on AVX-512 (measured on an AMD EPYC,
// Zen 5).
template <class Lanes>
double stepOscillator(double phase, double increment, std::int32_t frames, double* out) {
    alignas(64) static constexpr double kSteps[8] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    const auto steps = load<Lanes>(kSteps);
    std::uint64_t binade = ~std::uint64_t{0};  // where d below holds
    bool exact = false;
    double d = 0.0;
    std::int32_t i = 0;
    for (; i + Lanes::kLanes <= frames; i += Lanes::kLanes) {
        const std::uint64_t here = binadeOf(phase);
        if (here != binade) {
            binade = here;
            const std::uint64_t exponent = here & 0x7ff;
            d = (phase + increment) - phase;
            const double r = increment - d;  // exact: increment and d are within a factor of two
            const double unit = doubleOf((exponent - 52) << 52);
            // Phases below 1 in size only: the step at 1 wraps.
            exact = exponent > 52 && exponent < 0x3ff && binadeOf(phase + increment) == here &&
                    r + r != unit && r + r != -unit;
        }
        const double last = phase + Lanes::kLanes * d;
        const std::uint64_t lastBits = bitsOf(last);
        if (exact && (lastBits >> 52) == here && (lastBits & kMantissa) != 0) {
            store(out + i, set<Lanes>(phase) + set<Lanes>(d) * steps);
            phase = last;
        } else {
            for (int k = 0; k < Lanes::kLanes; ++k) {
                out[i + k] = phase = advancedPhase(phase, increment);
            }
        }
    }
    for (; i < frames; ++i) out[i] = phase = advancedPhase(phase, increment);
    return phase;
}

// The oscillator phases of a steady piece, in a pass of their own: their serial chains do not
// hold up the vector arithmetic that places the voices.
void stepOscillators(const KernelPiece& piece, double* phase1, double* phase2) {
    piece.phases[0] =
        stepOscillator<VectorLanes>(piece.phases[0], piece.inc1, piece.frames, phase1);
    if (piece.fourVoices) {
        piece.phases[1] =
            stepOscillator<VectorLanes>(piece.phases[1], piece.inc2, piece.frames, phase2);
    }
}

// Read position + 1 at each frame of a group, formed here rather than stored and loaded: whole
// numbers, exact in doubles. Frames from the ring's end on are one ring length lower.
template <class Lanes>
PEKT_KERNEL_INLINE typename Lanes::Vec baseAt(const KernelPiece& piece, std::int32_t i) {
    alignas(64) static constexpr double kLaneIndex[8] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
    const std::int32_t wrap = piece.ringLength - piece.readStart;  // first frame past the end
    const std::int32_t first = piece.readStart + 1 + i;
    if (i + Lanes::kLanes <= wrap) return set<Lanes>(first) + load<Lanes>(kLaneIndex);
    if (i >= wrap) return set<Lanes>(first - piece.ringLength) + load<Lanes>(kLaneIndex);
    alignas(64) double lanes[Lanes::kLanes];
    for (int k = 0; k < Lanes::kLanes; ++k) {
        lanes[k] = first + k - (i + k >= wrap ? piece.ringLength : 0);
    }
    return load<Lanes>(lanes);
}

// Every voice's read places for one group of frames: a pass of its own, so that the reads that
// follow start from finished addresses instead of waiting on this arithmetic. Each stage is formed
// for every voice before the next one starts, so the voices' chains overlap. The usual case, every
// voice reading a run of cells, is settled by one test for all of them.
template <class Lanes, bool FourVoices, bool Steady>
PEKT_KERNEL_INLINE void placeAt(const KernelPiece& piece, Work& work, std::int32_t i,
                                const double* phase1, const double* phase2) {
    using Vec = typename Lanes::Vec;
    constexpr int kVoices = FourVoices ? 4 : 2;
    constexpr int kVoiceOf[4] = {kA, kB, kC, kD};
    const Vec base = baseAt<Lanes>(piece, i);
    const Vec depthScale =
        Steady ? set<Lanes>(piece.steadyDepthScale) : load<Lanes>(piece.depthScale + i);
    Vec g[2];
    g[0] = oscillatorShape(load<Lanes>(phase1 + i), opaqueTwo<Lanes>());
    if constexpr (FourVoices) g[1] = oscillatorShape(load<Lanes>(phase2 + i), opaqueTwo<Lanes>());
    Vec position[kVoices];
#pragma GCC unroll 4
    for (int v = 0; v < kVoices; ++v) {
        position[v] = v % 2 == 0 ? nearVoicePosition(base, g[v / 2], depthScale)
                                 : farVoicePosition(base, g[v / 2], depthScale);
    }
    keepInOrder<Lanes, kVoices>(position);
    Vec whole[kVoices];
#pragma GCC unroll 4
    for (int v = 0; v < kVoices; ++v) whole[v] = Lanes::truncate(position[v]);
    keepInOrder<Lanes, kVoices>(whole);
    // The offset beyond base is a whole number from 0 to kLargestVoiceOffset per lane.
    // In whole numbers, so the tests below stay off the floating-point adders.
    const auto baseWhole = Lanes::wholeNumbers(base);
    typename Lanes::Whole offset[kVoices];
    int match = allLanes<Lanes>;
#pragma GCC unroll 4
    for (int v = 0; v < kVoices; ++v) {
        store(work.fraction[kVoiceOf[v]] + i, position[v] - whole[v]);
        offset[v] = Lanes::subWhole(Lanes::wholeNumbers(position[v]), baseWhole);
        match &= Lanes::laneMatch(offset[v]);
    }
    if (__builtin_expect(match == allLanes<Lanes>, 1)) {
#pragma GCC unroll 4
        for (int v = 0; v < kVoices; ++v) {
            work.run[kVoiceOf[v]][i] = i + 1 + Lanes::firstLane(offset[v]);
        }
    } else {
#pragma GCC unroll 4
        for (int v = 0; v < kVoices; ++v) recordCells<Lanes>(work, kVoiceOf[v], i, offset[v]);
    }
}

// One voice's reads of both channels (the right one with stereo input only), wherever it reads.
template <class Lanes, bool Stereo>
PEKT_KERNEL_INLINE void readVoice(const PieceCoefficients& k, const Work& work, int voice,
                                  std::int32_t i, typename Lanes::Vec& vL,
                                  typename Lanes::Vec& vR) {
    const auto x = load<Lanes>(work.fraction[voice] + i);
    const std::int32_t u = work.run[voice][i];
    if (u >= 0) {
        const double* at = k.channel[0].y + (u & kRunCell);
        const int further = u >> kSplitShift;
        if (Lanes::kSplitRuns && further != 0) {
            vL = quinticAt(quinticOfRun<Lanes, Lanes::kSplitRuns>(at, further), x);
            if constexpr (Stereo) {
                vR = quinticAt(quinticOfRun<Lanes, Lanes::kSplitRuns>(at + kNextChannel, further),
                               x);
            }
        } else {
            vL = quinticAt(quinticOfRun<Lanes, false>(at, 0), x);
            if constexpr (Stereo) vR = quinticAt(quinticOfRun<Lanes, false>(at + kNextChannel, 0), x);
        }
    } else {
        const std::int32_t* cells = work.cell[voice] + i;
        vL = quinticAt(quinticOfCells<Lanes>(k.channel[0], cells), x);
        if constexpr (Stereo) vR = quinticAt(quinticOfCells<Lanes>(k.channel[1], cells), x);
    }
}

// Every voice's reads when each reads a run of cells (with Split, maybe a split run): no test per
// voice, and the polynomials of all voices and channels evaluated side by side, one level at a
// time, so the processor always has independent work at hand instead of one nine-deep chain after
// another.
template <class Lanes, bool Stereo, int Voices, bool Split>
PEKT_KERNEL_INLINE void readRuns(const PieceCoefficients& k, const Work& work,
                                 const int (&voices)[Voices], const std::int32_t (&u)[Voices],
                                 std::int32_t i, typename Lanes::Vec (&vL)[Voices],
                                 typename Lanes::Vec (&vR)[Voices]) {
    using Vec = typename Lanes::Vec;
    constexpr int kChannels = Stereo ? 2 : 1;
    constexpr int kReads = Voices * kChannels;  // read r: voice r / kChannels, channel r % kChannels
    Quintic<Vec> q[kReads];
    Vec x[kReads];
#pragma GCC unroll 8
    for (int r = 0; r < kReads; ++r) {
        const int v = r / kChannels;
        const double* at = k.channel[r % kChannels].y + (Split ? u[v] & kRunCell : u[v]);
        q[r] = quinticOfRun<Lanes, Split>(at, Split ? u[v] >> kSplitShift : 0);
        x[r] = load<Lanes>(work.fraction[voices[v]] + i);
    }
    Vec value[kReads];
    quinticsAt(q, x, value, [](Vec(&h)[kReads]) __attribute__((always_inline)) {
        keepInOrder<Lanes, kReads>(h);
    });
#pragma GCC unroll 4
    for (int v = 0; v < Voices; ++v) {
        vL[v] = value[v * kChannels];
        if constexpr (Stereo) vR[v] = value[v * kChannels + 1];
    }
}

// Every voice of one group of frames, the sums held in registers from the first voice to the
// output. The sums take the voices in the order A, C, D, B; KeepSums stores a copy (tests only).
template <class Lanes, bool Stereo, bool FourVoices, bool KeepSums>
PEKT_KERNEL_INLINE void accumulateAt(const PieceCoefficients& k, const Work& work,
                                     const KernelPiece& piece, const SpreadWeights& w,
                                     std::int32_t i) {
    using Vec = typename Lanes::Vec;
    constexpr int kVoices = FourVoices ? 4 : 2;
    constexpr int order[4] = {kA, FourVoices ? kC : kB, kD, kB};
    int voices[kVoices];
    std::int32_t u[kVoices];
    bool together = true;
    std::int32_t split = 0;
    for (int v = 0; v < kVoices; ++v) {
        voices[v] = order[v];
        u[v] = work.run[order[v]][i];
        together &= u[v] >= 0;
        split |= u[v];
    }
    Vec vL[kVoices];
    Vec vR[kVoices];  // with mono input only the left reads are formed and used
    if (together && (!Lanes::kSplitRuns || split >> kSplitShift == 0)) {
        readRuns<Lanes, Stereo, kVoices, false>(k, work, voices, u, i, vL, vR);
    } else if (Lanes::kSplitRuns && together) {
        readRuns<Lanes, Stereo, kVoices, Lanes::kSplitRuns>(k, work, voices, u, i, vL, vR);
    } else {
        for (int v = 0; v < kVoices; ++v) {
            readVoice<Lanes, Stereo>(k, work, voices[v], i, vL[v], vR[v]);
        }
    }

    Vec left;
    Vec right;
    startSums<Stereo, true>(vL[0], vR[0], w.a, left, right);
    if constexpr (FourVoices) {
        addToSums<Stereo, true>(vL[1], vR[1], w.c, left, right);
        addToSums<Stereo, false>(vL[2], vR[2], w.d, left, right);
    }
    addToSums<Stereo, false>(vL[kVoices - 1], vR[kVoices - 1], w.b, left, right);

    const Vec mix = piece.steady ? set<Lanes>(piece.steadyMix) : load<Lanes>(piece.mix + i);
    Lanes::addToFloats(piece.outLeft + i, mix * left);
    Lanes::addToFloats(piece.outRight + i, mix * right);
    if constexpr (KeepSums) {
        store(piece.sumLeft + i, left);
        store(piece.sumRight + i, right);
    }
}

// Runs one step over the piece's frames: whole vectors, then the remaining frames one by one.
template <class Step>
PEKT_KERNEL_INLINE void overFrames(std::int32_t frames, Step step) {
    std::int32_t i = 0;
    for (; i + VectorLanes::kLanes <= frames; i += VectorLanes::kLanes) step(VectorLanes{}, i);
    for (; i < frames; ++i) step(ScalarLane{}, i);
}

template <bool Stereo, bool FourVoices, bool KeepSums>
void mixPiece(const KernelPiece& piece, const PieceCoefficients& k, Work& work) {
    const SpreadWeights w = spreadWeights(piece.spread, Stereo);
    if (piece.steady) {
        alignas(64) double phase1[kKernelPiece];
        alignas(64) double phase2[kKernelPiece];
        stepOscillators(piece, phase1, phase2);
        overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
            placeAt<decltype(lanes), FourVoices, true>(piece, work, i, phase1, phase2);
        });
    } else {
        overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
            placeAt<decltype(lanes), FourVoices, false>(piece, work, i, piece.phase1,
                                                        piece.phase2);
        });
    }
    overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
        accumulateAt<decltype(lanes), Stereo, FourVoices, KeepSums>(k, work, piece, w, i);
    });
}

// The copy of the sums is settled once per piece, outside the frames' steps.
template <bool Stereo, bool FourVoices>
void mixPieceOf(const KernelPiece& piece, const PieceCoefficients& k, Work& work) {
    if (piece.sumLeft) {
        mixPiece<Stereo, FourVoices, true>(piece, k, work);
    } else {
        mixPiece<Stereo, FourVoices, false>(piece, k, work);
    }
}

void runKernel(const KernelPiece& piece) {
    Work work;
    PieceCoefficients k;
    formCoefficients(k.channel[0], piece.ringLeft, piece.ringLength, piece.readStart,
                     piece.frames);
    if (piece.ringRight) {
        formCoefficients(k.channel[1], piece.ringRight, piece.ringLength, piece.readStart,
                         piece.frames);
        if (piece.fourVoices) {
            mixPieceOf<true, true>(piece, k, work);
        } else {
            mixPieceOf<true, false>(piece, k, work);
        }
    } else if (piece.fourVoices) {
        mixPieceOf<false, true>(piece, k, work);
    } else {
        mixPieceOf<false, false>(piece, k, work);
    }
}

#undef PEKT_KERNEL_INLINE
#undef PEKT_OP
