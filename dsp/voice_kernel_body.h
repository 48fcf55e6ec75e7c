// Body of the staged read-and-mix kernel, included once per instruction set inside that file's
// anonymous namespace. The including file defines a vector type V (frames side by side in lanes,
// with its operations V::Ops) and the macro PEKT_OP;
// the one-lane type S for the frames left over is defined here.
//
// Every quantity is formed by the same operations, in the same order and precision, as the
// per-sample path, so each lane produces that path's bits.
//
// The coefficients of the interpolating polynomial depend only on the four ring samples around a
// cell, so they are formed once per cell of the piece and shared by every voice that lands there.

struct ScalarOps {
    PEKT_OP double set(double v) { return v; }
    PEKT_OP double load(const double* p) { return *p; }
    PEKT_OP void store(double* p, double v) { *p = v; }
    PEKT_OP double add(double a, double b) { return a + b; }
    PEKT_OP double sub(double a, double b) { return a - b; }
    PEKT_OP double mul(double a, double b) { return a * b; }
    PEKT_OP double truncate(double v) { return static_cast<std::int32_t>(v); }
    PEKT_OP double gather(const double* values, const std::int32_t* cells) { return values[cells[0]]; }
    PEKT_OP void storeCells(std::int32_t* cells, double offset, std::int32_t first) {
        *cells = first + static_cast<std::int32_t>(offset);
    }
    PEKT_OP void addToFloats(float* out, double v) { *out = static_cast<float>(*out + v); }
};

struct S {
    using Vec = double;
    using Ops = ScalarOps;
    static constexpr int kLanes = 1;
};

// Cells the taps of a piece can reach: from the read position up to kTapSpan - 1 cells beyond
// the last frame's read position.
constexpr std::int32_t kTapSpan = 32;

#define PEKT_KERNEL_INLINE __attribute__((always_inline)) inline
constexpr std::int32_t kCells = kKernelPiece + kTapSpan;

// Per channel: the staged ring samples (as doubles) and the polynomial coefficients of each cell.
// Cell u interpolates between samples u and u + 1 of the piece, from samples u - 1 to u + 2; its
// constant coefficient is sample u itself.
struct Coefficients {
    alignas(32) double y[kCells];
    alignas(32) double c1[kCells];
    alignas(32) double c2[kCells];
    alignas(32) double c3[kCells];
    alignas(32) double c4[kCells];
    alignas(32) double c5[kCells];
};

// Both channels in one block of memory, so one base register reaches every coefficient.
struct PieceCoefficients {
    Coefficients channel[2];
};

template <class T>
PEKT_KERNEL_INLINE void formCoefficientsAt(Coefficients& k, std::int32_t u) {
    using Ops = typename T::Ops;
    const auto yMinus1 = Ops::load(k.y + u - 1);
    const auto y0 = Ops::load(k.y + u);
    const auto y1 = Ops::load(k.y + u + 1);
    const auto y2 = Ops::load(k.y + u + 2);
    const auto d1 = Ops::sub(y1, y0);
    const auto d2 = Ops::sub(y2, yMinus1);
    Ops::store(k.c1 + u, Ops::sub(y1, yMinus1));
    Ops::store(k.c2 + u, Ops::add(Ops::sub(yMinus1, Ops::mul(Ops::set(2.0), y0)), y1));
    Ops::store(k.c3 + u, Ops::sub(Ops::mul(Ops::set(9.0), d1), Ops::mul(Ops::set(3.0), d2)));
    Ops::store(k.c4 + u, Ops::sub(Ops::mul(Ops::set(5.0), d2), Ops::mul(Ops::set(15.0), d1)));
    Ops::store(k.c5 + u, Ops::sub(Ops::mul(Ops::set(6.0), d1), Ops::mul(Ops::set(2.0), d2)));
}

void formCoefficients(Coefficients& k, const float* channel, std::int32_t ringLength,
                      std::int32_t readStart, std::int32_t frames) {
    // Taps of frame i lie in cells i .. i + 31 beyond the read start, wrapping at the ring's end.
    const std::int32_t cells = frames + kTapSpan - 1;
    const std::int32_t beforeWrap = ringLength - readStart < cells ? ringLength - readStart : cells;
    for (std::int32_t t = 0; t < beforeWrap; ++t) k.y[t] = channel[readStart + t];
    for (std::int32_t t = beforeWrap; t < cells; ++t) k.y[t] = channel[t - beforeWrap];

    // Polynomial cells 1 .. frames + 28.
    const std::int32_t last = frames + kTapSpan - 4;
    std::int32_t u = 1;
    for (; u + V::kLanes - 1 <= last; u += V::kLanes) formCoefficientsAt<V>(k, u);
    for (; u <= last; ++u) formCoefficientsAt<S>(k, u);
}

template <class T>
PEKT_KERNEL_INLINE typename T::Vec shape(typename T::Vec phase) {
    using Ops = typename T::Ops;
    const auto t = Ops::sub(Ops::mul(phase, phase), Ops::set(1.0));
    return Ops::mul(Ops::set(2.0), Ops::mul(t, t));
}

// Per-piece working arrays, one entry per frame.
struct Work {
    alignas(32) double g1[kKernelPiece];
    alignas(32) double g2[kKernelPiece];
    alignas(32) double fraction[kKernelPiece];
    alignas(32) double sumLeft[kKernelPiece];
    alignas(32) double sumRight[kKernelPiece];
    alignas(32) std::int32_t cell[kKernelPiece];
};

template <class T>
PEKT_KERNEL_INLINE void shapesAt(const KernelPiece& piece, Work& work, std::int32_t i) {
    using Ops = typename T::Ops;
    Ops::store(work.g1 + i, shape<T>(Ops::load(piece.phase1 + i)));
    if (piece.fourVoices) Ops::store(work.g2 + i, shape<T>(Ops::load(piece.phase2 + i)));
}

// Where one voice reads: the fraction, and the polynomial cell relative to the piece. Voices A
// and C sit at g x depthScale beyond base, voices B and D at (2 - g) x depthScale.
template <class T, bool Mirrored>
PEKT_KERNEL_INLINE void placeAt(const KernelPiece& piece, const double* g, Work& work,
                                std::int32_t i) {
    using Ops = typename T::Ops;
    const auto base = Ops::load(piece.base + i);
    auto shapeValue = Ops::load(g + i);
    if constexpr (Mirrored) shapeValue = Ops::sub(Ops::set(2.0), shapeValue);
    const auto position = Ops::add(base, Ops::mul(shapeValue, Ops::load(piece.depthScale + i)));
    const auto whole = Ops::truncate(position);
    Ops::store(work.fraction + i, Ops::sub(position, whole));
    // The offset beyond base is a whole number from 0 to 28; the cell is one past the first tap.
    Ops::storeCells(work.cell + i, Ops::sub(whole, base), i + 1);
}

// The polynomial of a run of consecutive cells (the usual case: lane k reads cell u + k), or of
// any cells.
// Offsets from a channel's sample array to its coefficient arrays, so that every load of a tap
// is one base register plus a constant.
constexpr std::int32_t kC1 = kCells, kC2 = 2 * kCells, kC3 = 3 * kCells, kC4 = 4 * kCells,
                       kC5 = 5 * kCells;
static_assert(sizeof(Coefficients) == 6 * kCells * sizeof(double));

template <class T>
PEKT_KERNEL_INLINE typename T::Vec interpolateRun(const double* at, typename T::Vec x,
                                                  typename T::Vec halfX) {
    using Ops = typename T::Ops;
    auto h = Ops::add(Ops::load(at + kC4), Ops::mul(x, Ops::load(at + kC5)));
    h = Ops::add(Ops::load(at + kC3), Ops::mul(x, h));
    h = Ops::add(Ops::load(at + kC2), Ops::mul(x, h));
    h = Ops::add(Ops::load(at + kC1), Ops::mul(x, h));
    return Ops::add(Ops::load(at), Ops::mul(halfX, h));
}

template <class T>
PEKT_KERNEL_INLINE typename T::Vec interpolateCells(const Coefficients& k,
                                                    const std::int32_t* cells, typename T::Vec x,
                                                    typename T::Vec halfX) {
    using Ops = typename T::Ops;
    auto h = Ops::add(Ops::gather(k.c4, cells), Ops::mul(x, Ops::gather(k.c5, cells)));
    h = Ops::add(Ops::gather(k.c3, cells), Ops::mul(x, h));
    h = Ops::add(Ops::gather(k.c2, cells), Ops::mul(x, h));
    h = Ops::add(Ops::gather(k.c1, cells), Ops::mul(x, h));
    return Ops::add(Ops::gather(k.y, cells), Ops::mul(halfX, h));
}

// How one voice enters the sums. Stereo input: a voice whose home is the left side adds
// v_L + a x v_R to the left and b x v_R to the right; one whose home is the right adds b x v_L to
// the left and v_R + a x v_L to the right. Mono input: a x v to the left, b x v to the right.
// Voice A starts the sums; the others add onto them.
struct VoiceWeights {
    double a;
    double b;
};

template <class T, bool Stereo, bool First, bool LeftHome>
PEKT_KERNEL_INLINE void addVoice(Work& work, std::int32_t i, typename T::Vec vL,
                                 typename T::Vec vR, const VoiceWeights& w) {
    using Ops = typename T::Ops;
    typename T::Vec addLeft;
    typename T::Vec addRight;
    if constexpr (!Stereo) {
        addLeft = Ops::mul(Ops::set(w.a), vL);
        addRight = Ops::mul(Ops::set(w.b), vL);
    } else if constexpr (LeftHome) {
        addLeft = Ops::add(vL, Ops::mul(Ops::set(w.a), vR));
        addRight = Ops::mul(Ops::set(w.b), vR);
    } else {
        addLeft = Ops::mul(Ops::set(w.b), vL);
        addRight = Ops::add(vR, Ops::mul(Ops::set(w.a), vL));
    }
    if constexpr (First) {
        Ops::store(work.sumLeft + i, addLeft);
        Ops::store(work.sumRight + i, addRight);
    } else {
        Ops::store(work.sumLeft + i, Ops::add(Ops::load(work.sumLeft + i), addLeft));
        Ops::store(work.sumRight + i, Ops::add(Ops::load(work.sumRight + i), addRight));
    }
}

template <class T, bool Stereo, bool First, bool LeftHome>
PEKT_KERNEL_INLINE void accumulateAt(const PieceCoefficients& k, Work& work,
                                     const VoiceWeights& w, std::int32_t i) {
    using Ops = typename T::Ops;
    using Vec = typename T::Vec;
    const std::int32_t* cells = work.cell + i;
    const std::int32_t u = cells[0];
    bool together = true;
    for (int lane = 1; lane < T::kLanes; ++lane) together &= cells[lane] == u + lane;
    const Vec x = Ops::load(work.fraction + i);
    const Vec halfX = Ops::mul(Ops::set(0.5), x);
    Vec vL;
    Vec vR{};
    if (together) {
        const double* at = k.channel[0].y + u;
        vL = interpolateRun<T>(at, x, halfX);
        if constexpr (Stereo) vR = interpolateRun<T>(at + 6 * kCells, x, halfX);
    } else {
        vL = interpolateCells<T>(k.channel[0], cells, x, halfX);
        if constexpr (Stereo) vR = interpolateCells<T>(k.channel[1], cells, x, halfX);
    }
    addVoice<T, Stereo, First, LeftHome>(work, i, vL, vR, w);
}

template <class T>
PEKT_KERNEL_INLINE void outputAt(const KernelPiece& piece, const Work& work, std::int32_t i) {
    using Ops = typename T::Ops;
    const auto mix = Ops::load(piece.mix + i);
    Ops::addToFloats(piece.outLeft + i, Ops::mul(mix, Ops::load(work.sumLeft + i)));
    Ops::addToFloats(piece.outRight + i, Ops::mul(mix, Ops::load(work.sumRight + i)));
}

// Runs one step over the piece's frames: whole vectors, then the remaining frames one by one.
template <class Step>
PEKT_KERNEL_INLINE void overFrames(std::int32_t frames, Step step) {
    std::int32_t i = 0;
    for (; i + V::kLanes <= frames; i += V::kLanes) step(V{}, i);
    for (; i < frames; ++i) step(S{}, i);
}

// One voice: where it reads, then its reads and weights added onto the sums, each a pass of
// short independent steps so consecutive vectors overlap.
template <bool Stereo, bool Mirrored, bool First, bool LeftHome>
void voicePass(const KernelPiece& piece, const PieceCoefficients& k, Work& work, const double* g,
               const VoiceWeights& w) {
    overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
        placeAt<decltype(lanes), Mirrored>(piece, g, work, i);
    });
    overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
        accumulateAt<decltype(lanes), Stereo, First, LeftHome>(k, work, w, i);
    });
}

template <bool Stereo>
void mixPiece(const KernelPiece& piece, const PieceCoefficients& k, Work& work) {
    const double s = piece.spread;
    const double halfS = s / 2.0;
    VoiceWeights a, b, c, d;
    if constexpr (Stereo) {
        a = {s, 1.0 - s};
        c = {halfS, 1.0 - halfS};
        d = {halfS, 1.0 - halfS};
        b = {s, 1.0 - s};
    } else {
        const double outer = 0.5 + s / 2.0;
        const double inner = 0.5 - s / 2.0;
        const double outerHalf = 0.5 + s / 4.0;
        const double innerHalf = 0.5 - s / 4.0;
        a = {inner, outer};
        c = {innerHalf, outerHalf};
        d = {outerHalf, innerHalf};
        b = {outer, inner};
    }
    overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
        shapesAt<decltype(lanes)>(piece, work, i);
    });
    // Voices A and C have their home on the left, B and D on the right; the sums take A, C, D, B
    // in this order.
    voicePass<Stereo, false, true, true>(piece, k, work, work.g1, a);
    if (piece.fourVoices) {
        voicePass<Stereo, false, false, true>(piece, k, work, work.g2, c);
        voicePass<Stereo, true, false, false>(piece, k, work, work.g2, d);
    }
    voicePass<Stereo, true, false, false>(piece, k, work, work.g1, b);
    overFrames(piece.frames, [&](auto lanes, std::int32_t i) __attribute__((always_inline)) {
        outputAt<decltype(lanes)>(piece, work, i);
    });
    if (piece.sumLeft) {
        for (std::int32_t i = 0; i < piece.frames; ++i) {
            piece.sumLeft[i] = work.sumLeft[i];
            piece.sumRight[i] = work.sumRight[i];
        }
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
        mixPiece<true>(piece, k, work);
    } else {
        mixPiece<false>(piece, k, work);
    }
}

#undef PEKT_KERNEL_INLINE
#undef PEKT_OP
