// Body of the staged read-and-mix kernel, included once per instruction set. The including file
// defines, inside its own anonymous namespace, a vector type V (frames side by side in lanes)
// and a one-lane type S with the same operations, then includes this file in that namespace.
//
// Every quantity is formed by the same operations, in the same order and precision, as the
// per-sample path, so each lane produces that path's bits.
//
// The coefficients of the interpolating polynomial depend only on the four ring samples around a
// cell, so they are formed once per cell of the piece and shared by every voice that lands there.

// Cells the taps of a piece can reach: from the read position up to kTapSpan - 1 cells beyond
// the last frame's read position.
constexpr std::int32_t kTapSpan = 32;

#define PEKT_KERNEL_INLINE __attribute__((always_inline)) inline
constexpr std::int32_t kCells = kKernelPiece + kTapSpan;

struct Coefficients {
    alignas(32) double y0[kCells];
    alignas(32) double c1[kCells];
    alignas(32) double c2[kCells];
    alignas(32) double c3[kCells];
    alignas(32) double c4[kCells];
    alignas(32) double c5[kCells];
};

// Copies the cells the piece reads, wrapping at the ring's end, and forms the polynomial of each
// cell: cell u interpolates between samples u and u + 1, from samples u - 1 to u + 2.
template <class T>
PEKT_KERNEL_INLINE void formCoefficientsAt(Coefficients& k, const double* samples, std::int32_t u) {
    using Ops = typename T::Ops;
    const auto yMinus1 = Ops::load(samples + u - 1);
    const auto y0 = Ops::load(samples + u);
    const auto y1 = Ops::load(samples + u + 1);
    const auto y2 = Ops::load(samples + u + 2);
    const auto d1 = Ops::sub(y1, y0);
    const auto d2 = Ops::sub(y2, yMinus1);
    Ops::store(k.y0 + u, y0);
    Ops::store(k.c1 + u, Ops::sub(y1, yMinus1));
    Ops::store(k.c2 + u, Ops::add(Ops::sub(yMinus1, Ops::mul(Ops::set(2.0), y0)), y1));
    Ops::store(k.c3 + u, Ops::sub(Ops::mul(Ops::set(9.0), d1), Ops::mul(Ops::set(3.0), d2)));
    Ops::store(k.c4 + u, Ops::sub(Ops::mul(Ops::set(5.0), d2), Ops::mul(Ops::set(15.0), d1)));
    Ops::store(k.c5 + u, Ops::sub(Ops::mul(Ops::set(6.0), d1), Ops::mul(Ops::set(2.0), d2)));
}

void formCoefficients(Coefficients& k, double* samples, const float* channel,
                      std::int32_t ringLength, std::int32_t readStart, std::int32_t frames) {
    // Taps of frame i lie in cells i .. i + 31 relative to the read start.
    const std::int32_t cells = frames + kTapSpan - 1;
    std::int32_t t = 0;
    for (std::int32_t cell = readStart; t < cells && cell < ringLength; ++t, ++cell) {
        samples[t] = channel[cell];
    }
    for (std::int32_t cell = 0; t < cells; ++t, ++cell) samples[t] = channel[cell];

    // A tap's polynomial cell is one past its first sample: 1 .. frames + 28.
    const std::int32_t last = frames + kTapSpan - 4;
    std::int32_t u = 1;
    for (; u + V::kLanes - 1 <= last; u += V::kLanes) formCoefficientsAt<V>(k, samples, u);
    for (; u <= last; ++u) formCoefficientsAt<S>(k, samples, u);
}

// Where one voice reads for the frames of a vector: the polynomial cell of each lane, relative to
// the piece, and the fraction.
template <class T>
struct TapPlace {
    typename T::Vec fraction;
    typename T::Vec halfFraction;
    bool together;  // lanes read consecutive cells, from `cell` on
    std::int32_t cell;
    std::int32_t cells[T::kLanes];
};

template <class T>
PEKT_KERNEL_INLINE TapPlace<T> placeTap(typename T::Vec position, typename T::Vec base, std::int32_t i) {
    using Ops = typename T::Ops;
    TapPlace<T> place;
    const auto whole = Ops::truncate(position);
    place.fraction = Ops::sub(position, whole);
    place.halfFraction = Ops::mul(Ops::set(0.5), place.fraction);
    // Offset of the tap beyond base, a whole number from 0 to 28.
    const auto offset = Ops::sub(whole, base);
    place.together = Ops::allLikeFirst(offset);
    if (place.together) {
        place.cell = i + 1 + static_cast<std::int32_t>(Ops::first(offset));
    } else {
        alignas(32) double lanes[T::kLanes];
        Ops::store(lanes, offset);
        for (int lane = 0; lane < T::kLanes; ++lane) {
            place.cells[lane] = i + lane + 1 + static_cast<std::int32_t>(lanes[lane]);
        }
    }
    return place;
}

template <class T>
PEKT_KERNEL_INLINE typename T::Vec fetch(const double* values, const TapPlace<T>& place) {
    using Ops = typename T::Ops;
    return place.together ? Ops::load(values + place.cell) : Ops::gather(values, place.cells);
}

template <class T>
PEKT_KERNEL_INLINE typename T::Vec interpolate(const Coefficients& k, const TapPlace<T>& place) {
    using Ops = typename T::Ops;
    const auto x = place.fraction;
    auto h = Ops::add(fetch<T>(k.c4, place), Ops::mul(x, fetch<T>(k.c5, place)));
    h = Ops::add(fetch<T>(k.c3, place), Ops::mul(x, h));
    h = Ops::add(fetch<T>(k.c2, place), Ops::mul(x, h));
    h = Ops::add(fetch<T>(k.c1, place), Ops::mul(x, h));
    return Ops::add(fetch<T>(k.y0, place), Ops::mul(place.halfFraction, h));
}

template <class T>
PEKT_KERNEL_INLINE typename T::Vec shape(typename T::Vec phase) {
    using Ops = typename T::Ops;
    const auto t = Ops::sub(Ops::mul(phase, phase), Ops::set(1.0));
    return Ops::mul(Ops::set(2.0), Ops::mul(t, t));
}

struct Weights {
    double s, oneMinusS, halfS, oneMinusHalfS;
    double monoOuter, monoInner, monoOuterHalf, monoInnerHalf;
};

template <class T, bool Stereo, bool FourVoices>
PEKT_KERNEL_INLINE void mixFrames(const KernelPiece& piece, const Coefficients* left, const Coefficients* right,
               const Weights& w, std::int32_t i) {
    using Ops = typename T::Ops;
    using Vec = typename T::Vec;
    const Vec base = Ops::load(piece.base + i);
    const Vec depthScale = Ops::load(piece.depthScale + i);
    const Vec two = Ops::set(2.0);
    const Vec g1 = shape<T>(Ops::load(piece.phase1 + i));
    Vec sumL;
    Vec sumR;

    const auto a = placeTap<T>(Ops::add(base, Ops::mul(g1, depthScale)), base, i);
    if constexpr (Stereo) {
        const Vec aL = interpolate<T>(*left, a);
        const Vec aR = interpolate<T>(*right, a);
        sumL = Ops::add(aL, Ops::mul(Ops::set(w.s), aR));
        sumR = Ops::mul(Ops::set(w.oneMinusS), aR);
    } else {
        const Vec av = interpolate<T>(*left, a);
        sumL = Ops::mul(Ops::set(w.monoInner), av);
        sumR = Ops::mul(Ops::set(w.monoOuter), av);
    }
    if constexpr (FourVoices) {
        const Vec g2 = shape<T>(Ops::load(piece.phase2 + i));
        const auto c = placeTap<T>(Ops::add(base, Ops::mul(g2, depthScale)), base, i);
        const auto d = placeTap<T>(Ops::add(base, Ops::mul(Ops::sub(two, g2), depthScale)), base, i);
        if constexpr (Stereo) {
            const Vec cL = interpolate<T>(*left, c);
            const Vec cR = interpolate<T>(*right, c);
            sumL = Ops::add(sumL, Ops::add(cL, Ops::mul(Ops::set(w.halfS), cR)));
            sumR = Ops::add(sumR, Ops::mul(Ops::set(w.oneMinusHalfS), cR));
            const Vec dL = interpolate<T>(*left, d);
            const Vec dR = interpolate<T>(*right, d);
            sumL = Ops::add(sumL, Ops::mul(Ops::set(w.oneMinusHalfS), dL));
            sumR = Ops::add(sumR, Ops::add(dR, Ops::mul(Ops::set(w.halfS), dL)));
        } else {
            const Vec cv = interpolate<T>(*left, c);
            sumL = Ops::add(sumL, Ops::mul(Ops::set(w.monoInnerHalf), cv));
            sumR = Ops::add(sumR, Ops::mul(Ops::set(w.monoOuterHalf), cv));
            const Vec dv = interpolate<T>(*left, d);
            sumL = Ops::add(sumL, Ops::mul(Ops::set(w.monoOuterHalf), dv));
            sumR = Ops::add(sumR, Ops::mul(Ops::set(w.monoInnerHalf), dv));
        }
    }
    const auto b = placeTap<T>(Ops::add(base, Ops::mul(Ops::sub(two, g1), depthScale)), base, i);
    if constexpr (Stereo) {
        const Vec bL = interpolate<T>(*left, b);
        const Vec bR = interpolate<T>(*right, b);
        sumL = Ops::add(sumL, Ops::mul(Ops::set(w.oneMinusS), bL));
        sumR = Ops::add(sumR, Ops::add(bR, Ops::mul(Ops::set(w.s), bL)));
    } else {
        const Vec bv = interpolate<T>(*left, b);
        sumL = Ops::add(sumL, Ops::mul(Ops::set(w.monoOuter), bv));
        sumR = Ops::add(sumR, Ops::mul(Ops::set(w.monoInner), bv));
    }
    if (piece.sumLeft) {
        Ops::store(piece.sumLeft + i, sumL);
        Ops::store(piece.sumRight + i, sumR);
    }
    const Vec mix = Ops::load(piece.mix + i);
    Ops::addToFloats(piece.outLeft + i, Ops::mul(mix, sumL));
    Ops::addToFloats(piece.outRight + i, Ops::mul(mix, sumR));
}

template <bool Stereo, bool FourVoices>
void mixPiece(const KernelPiece& piece, const Coefficients* left, const Coefficients* right,
              const Weights& w) {
    std::int32_t i = 0;
    for (; i + V::kLanes <= piece.frames; i += V::kLanes) {
        mixFrames<V, Stereo, FourVoices>(piece, left, right, w, i);
    }
    for (; i < piece.frames; ++i) mixFrames<S, Stereo, FourVoices>(piece, left, right, w, i);
}

void runKernel(const KernelPiece& piece) {
    const double s = piece.spread;
    const Weights w{s,          1.0 - s,        s / 2.0,        1.0 - s / 2.0,
                    0.5 + s / 2.0, 0.5 - s / 2.0, 0.5 + s / 4.0, 0.5 - s / 4.0};
    alignas(32) double samples[kCells];
    Coefficients left;
    formCoefficients(left, samples, piece.ringLeft, piece.ringLength, piece.readStart,
                     piece.frames);
    if (piece.ringRight) {
        Coefficients right;
        formCoefficients(right, samples, piece.ringRight, piece.ringLength, piece.readStart,
                         piece.frames);
        if (piece.fourVoices) {
            mixPiece<true, true>(piece, &left, &right, w);
        } else {
            mixPiece<true, false>(piece, &left, &right, w);
        }
    } else if (piece.fourVoices) {
        mixPiece<false, true>(piece, &left, nullptr, w);
    } else {
        mixPiece<false, false>(piece, &left, nullptr, w);
    }
}

#undef PEKT_KERNEL_INLINE
