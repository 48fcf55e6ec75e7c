// The arithmetic of the voices, each formula written once over the type of a lane V: a double for
// one frame, or a vector of doubles for several frames (or both channels) side by side. V needs
// +, - and * with itself and with a double, as doubles and GCC's vector types have them. The
// per-sample path, the staged path and every instruction set's kernel use these forms, so each
// lane of every path does the same operations in the same order and gets the same bits.
//
// Every function has internal linkage: a kernel file compiled for one instruction set makes its
// own copy, which can never stand in for the copy another file uses. For the same reason this
// header includes nothing.
#pragma once

#define PEKT_LANE_FUNCTION __attribute__((always_inline)) static inline

// Fifth-order polynomial through four consecutive samples yMinus1, y0, y1, y2, between y0 (x = 0)
// and y1 (x = 1): y0 + x/2 (c1 + x (c2 + x (c3 + x (c4 + x c5)))). Its coefficients depend only on
// the four samples, so every read between the same two samples can share them.
template <class V>
struct Quintic {
    V y0, c1, c2, c3, c4, c5;
};

// `two` is 2. A kernel may hand it in as a vector the compiler cannot see into, which keeps the
// doublings on the multipliers (the same bits as the additions the compiler would make of them).
template <class V, class Two = double>
PEKT_LANE_FUNCTION Quintic<V> quinticThrough(V yMinus1, V y0, V y1, V y2, Two two = 2.0) {
    const V d1 = y1 - y0;
    const V d2 = y2 - yMinus1;
    return {y0,
            y1 - yMinus1,
            yMinus1 - two * y0 + y1,
            9.0 * d1 - 3.0 * d2,
            5.0 * d2 - 15.0 * d1,
            6.0 * d1 - two * d2};
}

// Several polynomials at once, each at its own x, nested in exactly the order above (the paths'
// outputs are compared bit for bit). The reads advance side by side, one level of nesting of all
// of them at a time; after each level, between(h) sees the partial values.
template <class V, int N, class Between>
PEKT_LANE_FUNCTION void quinticsAt(const Quintic<V> (&q)[N], const V (&x)[N], V (&value)[N],
                                   Between between) {
    V h[N];
    const auto level = [&](V Quintic<V>::*coefficient) __attribute__((always_inline)) {
#pragma GCC unroll 8
        for (int r = 0; r < N; ++r) h[r] = q[r].*coefficient + x[r] * h[r];
        between(h);
    };
#pragma GCC unroll 8
    for (int r = 0; r < N; ++r) h[r] = q[r].c4 + x[r] * q[r].c5;
    between(h);
    level(&Quintic<V>::c3);
    level(&Quintic<V>::c2);
    level(&Quintic<V>::c1);
#pragma GCC unroll 8
    for (int r = 0; r < N; ++r) value[r] = q[r].y0 + 0.5 * x[r] * h[r];
}

template <class V>
PEKT_LANE_FUNCTION V quinticAt(const Quintic<V>& q, V x) {
    const Quintic<V> polynomial[1] = {q};
    const V at[1] = {x};
    V value[1];
    quinticsAt(polynomial, at, value, [](V(&)[1]) {});
    return value[0];
}

// The oscillators: a phase in [-1, 1) that steps by its increment and wraps at 1, and a shape
// that swings from 0 (phase 0) to 2 (phase -1).
PEKT_LANE_FUNCTION double advancedPhase(double phase, double increment) {
    phase += increment;
    return phase >= 1.0 ? phase - 2.0 : phase;
}

template <class V, class Two = double>
PEKT_LANE_FUNCTION V oscillatorShape(V phase, Two two = 2.0) {
    const V t = phase * phase - 1.0;
    return two * (t * t);
}

// The two voices on one oscillator read at g x depthScale and (2 - g) x depthScale beyond the
// read position + 1 (base), so their offsets always add up to 2 x depthScale.
template <class V>
PEKT_LANE_FUNCTION V nearVoicePosition(V base, V g, V depthScale) {
    return base + g * depthScale;
}
template <class V>
PEKT_LANE_FUNCTION V farVoicePosition(V base, V g, V depthScale) {
    return base + (2.0 - g) * depthScale;
}

// Spread places the voices between the outputs; the sums take them in the order A, C, D, B.
// Stereo input: a voice at home on the left adds vL + a x vR to the left and b x vR to the right;
// one at home on the right adds b x vL to the left and vR + a x vL to the right. Mono input: a x v
// to the left, b x v to the right.
struct VoiceWeights {
    double a;
    double b;
};

struct SpreadWeights {
    VoiceWeights a, c, d, b;
};

PEKT_LANE_FUNCTION SpreadWeights spreadWeights(double spread, bool stereo) {
    const double s = spread;
    if (stereo) {
        const double halfS = s / 2.0;
        return {{s, 1.0 - s}, {halfS, 1.0 - halfS}, {halfS, 1.0 - halfS}, {s, 1.0 - s}};
    }
    const double outer = 0.5 + s / 2.0;
    const double inner = 0.5 - s / 2.0;
    const double outerHalf = 0.5 + s / 4.0;
    const double innerHalf = 0.5 - s / 4.0;
    return {{inner, outer}, {innerHalf, outerHalf}, {outerHalf, innerHalf}, {outer, inner}};
}

// What one voice adds to the left and right sums. With mono input vR is not used.
template <bool Stereo, bool LeftHome, class V>
PEKT_LANE_FUNCTION void voiceShare(V vL, V vR, VoiceWeights w, V& toLeft, V& toRight) {
    if constexpr (!Stereo) {
        toLeft = w.a * vL;
        toRight = w.b * vL;
    } else if constexpr (LeftHome) {
        toLeft = vL + w.a * vR;
        toRight = w.b * vR;
    } else {
        toLeft = w.b * vL;
        toRight = vR + w.a * vL;
    }
}

// Voice A starts the sums; C, D and B add onto them.
template <bool Stereo, bool LeftHome, class V>
PEKT_LANE_FUNCTION void startSums(V vL, V vR, VoiceWeights w, V& left, V& right) {
    voiceShare<Stereo, LeftHome>(vL, vR, w, left, right);
}

template <bool Stereo, bool LeftHome, class V>
PEKT_LANE_FUNCTION void addToSums(V vL, V vR, VoiceWeights w, V& left, V& right) {
    V toLeft;
    V toRight;
    voiceShare<Stereo, LeftHome>(vL, vR, w, toLeft, toRight);
    left = left + toLeft;
    right = right + toRight;
}
