// A plain, literal model of the chorus for tests: the block driver and both voice engines, one
// sample at a time, written without any of the product's code. Tests render the same material
// through it and through the plug-in and compare every bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

// Rate, depth and delay values are used only inside 0..1; not-a-number counts as 0.
inline float unitRange(float v) {
    if (std::isnan(v) || v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

struct EngineState {
    bool initialised = false;
    int lastWritten = 0;
    float prevMix = 0, prevRate1 = 0, prevRate2 = 0, prevDepth = 0;
    double phase1 = 0.0, phase2 = 0.0;
};

struct Ring {
    int length = 0;
    std::vector<float> left, right;
    int writePosition = 0;
    int readPosition = 0;
};

struct Parameters {
    float mix = 0.25f, spread = 0.5f, delay = 0.5f, rate1 = 0.3f, rate2 = 0.5f, depth = 0.5f;
    bool bypass = false, voices = true, stereoVoices = false;
};

// Double-precision voice sums per frame, filled when given.
struct Sums {
    std::vector<double> left, right;
};

inline double quintic(double x, float a, float b, float c, float d) {
    double ym1 = a, y0 = b, y1 = c, y2 = d;
    double d1 = y1 - y0;
    double d2 = y2 - ym1;
    double inner = (5.0 * d2 - 15.0 * d1) + x * (6.0 * d1 - 2.0 * d2);
    inner = (9.0 * d1 - 3.0 * d2) + x * inner;
    inner = (ym1 - 2.0 * y0 + y1) + x * inner;
    inner = (y1 - ym1) + x * inner;
    return y0 + 0.5 * x * inner;
}

inline double tap(const std::vector<float>& channel, int length, double position) {
    int n = (int)position;
    double x = position - n;
    int i0 = n - 1, i1 = n, i2 = n + 1, i3 = n + 2;
    if (i3 >= length) {
        i3 -= length;
        if (i0 >= length) i0 -= length;
        if (i1 >= length) i1 -= length;
        if (i2 >= length) i2 -= length;
    }
    // A position a rounding step below 1 (a Depth ramp ending just below 0, at read position 0)
    // reaches back to the ring's last cell.
    if (i0 < 0) i0 += length;
    return quintic(x, channel[i0], channel[i1], channel[i2], channel[i3]);
}

inline double bump(double p) { return 2.0 * ((p * p - 1.0) * (p * p - 1.0)); }

// One block of either engine. inL is the left input (or the mono sum), inR the right input.
inline void engine(bool stereo, EngineState& st, Ring& ring, const std::vector<float>& fade,
                   const Parameters& p, const float* inL, const float* inR, float* outL,
                   float* outR, int frames, Sums* sums = nullptr, int sumsAt = 0) {
    const int L = ring.length;
    if (!st.initialised || st.lastWritten + 1 >= L) {
        st.lastWritten = ring.writePosition - 1;
        st.prevMix = p.mix;
        st.prevRate1 = p.rate1;
        st.prevRate2 = p.rate2;
        st.prevDepth = p.depth;
        st.initialised = true;
    }
    bool crossfade = ring.writePosition - 1 != st.lastWritten;
    int old = st.lastWritten + 1;

    bool mixRamp = !(st.prevMix == p.mix);
    bool rate1Ramp = !(st.prevRate1 == p.rate1);
    bool rate2Ramp = !(st.prevRate2 == p.rate2);
    bool depthRamp = !(st.prevDepth == p.depth);
    double mix = mixRamp ? (double)unitRange(st.prevMix) : (double)unitRange(p.mix);
    double rate1 = rate1Ramp ? (double)unitRange(st.prevRate1) : (double)unitRange(p.rate1);
    double rate2 = rate2Ramp ? (double)unitRange(st.prevRate2) : (double)unitRange(p.rate2);
    double depth = depthRamp ? (double)unitRange(st.prevDepth) : (double)unitRange(p.depth);
    double mixStep = 0, rate1Step = 0, rate2Step = 0, depthStep = 0;
    if (frames > 0) {
        mixStep = ((double)unitRange(p.mix) - (double)unitRange(st.prevMix)) / frames;
        rate1Step = ((double)unitRange(p.rate1) - (double)unitRange(st.prevRate1)) / frames;
        rate2Step = ((double)unitRange(p.rate2) - (double)unitRange(st.prevRate2)) / frames;
        depthStep = ((double)unitRange(p.depth) - (double)unitRange(st.prevDepth)) / frames;
    }
    double inc1 = 2.0 * (rate1 * 9.75 + 0.25) / L;
    double inc2 = 2.0 * (rate2 * 9.75 + 0.25) / L;
    double depthScale = (double)unitRange(p.depth) * 14.0;
    double S = unitRange(p.spread);

    for (int i = 0; i < frames; ++i) {
        if (mixRamp) mix += mixStep;
        if (rate1Ramp) {
            rate1 += rate1Step;
            inc1 = 2.0 * (rate1 * 9.75 + 0.25) / L;
        }
        if (depthRamp) {
            depth += depthStep;
            depthScale = depth * 14.0;
        }
        float a = inL[i];
        float b = stereo ? inR[i] : 0.0f;
        int w = ring.writePosition;
        if (crossfade) {
            int k = (int)((long long)i * (long long)fade.size() / frames);
            float f = fade[k];
            ring.left[old] += f * a;
            if (stereo) ring.right[old] += f * b;
            old++;
            if (old == L) old = 0;
            ring.left[w] += (1.0f - f) * a;
            if (stereo) ring.right[w] += (1.0f - f) * b;
        } else {
            ring.left[w] = a;
            if (stereo) ring.right[w] = b;
        }
        ring.writePosition++;
        if (ring.writePosition == L) ring.writePosition = 0;

        st.phase1 += inc1;
        if (st.phase1 >= 1.0) st.phase1 -= 2.0;
        double g1 = bump(st.phase1);
        double base = ring.readPosition + 1;
        double left, right;
        double posA = base + g1 * depthScale;
        if (stereo) {
            double AL = tap(ring.left, L, posA), AR = tap(ring.right, L, posA);
            left = AL + S * AR;
            right = (1 - S) * AR;
        } else {
            double A = tap(ring.left, L, posA);
            left = (0.5 - S / 2) * A;
            right = (0.5 + S / 2) * A;
        }
        if (p.voices) {
            if (rate2Ramp) {
                rate2 += rate2Step;
                inc2 = 2.0 * (rate2 * 9.75 + 0.25) / L;
            }
            st.phase2 += inc2;
            if (st.phase2 >= 1.0) st.phase2 -= 2.0;
            double g2 = bump(st.phase2);
            double posC = base + g2 * depthScale;
            double posD = base + (2 - g2) * depthScale;
            if (stereo) {
                double CL = tap(ring.left, L, posC), CR = tap(ring.right, L, posC);
                left += CL + (S / 2) * CR;
                right += (1 - S / 2) * CR;
                double DL = tap(ring.left, L, posD), DR = tap(ring.right, L, posD);
                left += (1 - S / 2) * DL;
                right += DR + (S / 2) * DL;
            } else {
                double C = tap(ring.left, L, posC);
                left += (0.5 - S / 4) * C;
                right += (0.5 + S / 4) * C;
                double D = tap(ring.left, L, posD);
                left += (0.5 + S / 4) * D;
                right += (0.5 - S / 4) * D;
            }
        }
        double posB = base + (2 - g1) * depthScale;
        if (stereo) {
            double BL = tap(ring.left, L, posB), BR = tap(ring.right, L, posB);
            left += (1 - S) * BL;
            right += BR + S * BL;
        } else {
            double B = tap(ring.left, L, posB);
            left += (0.5 + S / 2) * B;
            right += (0.5 - S / 2) * B;
        }
        if (sums) {
            sums->left[sumsAt + i] = left;
            sums->right[sumsAt + i] = right;
        }
        outL[i] = (float)((double)outL[i] + mix * left);
        outR[i] = (float)((double)outR[i] + mix * right);
        ring.readPosition++;
        if (ring.readPosition == L) ring.readPosition = 0;
    }
    st.prevMix = p.mix;
    st.prevRate1 = p.rate1;
    st.prevRate2 = p.rate2;
    st.prevDepth = p.depth;
    st.lastWritten = ring.writePosition - 1;
}

inline std::vector<float> fadeTable(int n) {
    std::vector<float> table(n);
    for (int i = 0; i < n; ++i) table[i] = (float)((std::cos(M_PI * i / n) + 1.0) * 0.5);
    return table;
}

// The whole instance as the host sees it: parameters, sample rate, resume and blocks.
struct Chorus {
    Ring ring;
    Parameters p;
    std::vector<float> fade = fadeTable(1024);
    EngineState stereoState, monoState;

    Chorus() { setSampleRate(44100.0f); }

    void placeWrite() {
        double ms = (double)unitRange(p.delay) * 30.0 + 15.0;
        double samples = ms * (double)ring.length * (double)0.001f;
        int w = (int)(ring.readPosition + samples);
        if (w >= ring.length) w -= ring.length;
        ring.writePosition = w;
    }
    void setSampleRate(float rate) {
        if (!(rate >= 1000.0f && rate <= 4000000.0f)) return;
        ring.length = (int)rate;
        ring.left.assign(ring.length, 0.0f);
        ring.right.assign(ring.length, 0.0f);
        ring.readPosition = 0;
        placeWrite();
    }
    void resume() {
        ring.left.assign(ring.length, 0.0f);
        ring.right.assign(ring.length, 0.0f);
    }
    void setParameter(int index, float v) {
        switch (index) {
            case 0: p.mix = v; break;
            case 1: p.spread = v; break;
            case 2: p.delay = v; placeWrite(); break;
            case 3: p.rate1 = v; break;
            case 4: p.rate2 = v; break;
            case 5: p.depth = v; break;
            case 6: p.bypass = v > 0.5f; break;
            case 7: p.voices = v > 0.5f; break;
            case 8: p.stereoVoices = v > 0.5f; break;
        }
    }
    // processReplacing; long blocks run as pieces of at most 1024 frames (and the ring length).
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) {
        int limit = ring.length < 1024 ? ring.length : 1024;
        for (int done = 0; done < frames;) {
            int n = frames - done < limit ? frames - done : limit;
            piece(inL + done, inR + done, outL + done, outR + done, n);
            done += n;
        }
    }
    void piece(const float* inL, const float* inR, float* outL, float* outR, int n) {
        std::vector<float> left(inL, inL + n), right(inR, inR + n);
        for (int i = 0; i < n; ++i) {
            outL[i] = inL[i];
            outR[i] = inR[i];
        }
        if (!p.bypass) {
            if (p.stereoVoices) {
                engine(true, stereoState, ring, fade, p, left.data(), right.data(), outL, outR, n);
            } else {
                for (int i = 0; i < n; ++i) left[i] = left[i] + right[i];
                engine(false, monoState, ring, fade, p, left.data(), nullptr, outL, outR, n);
            }
        }
        int r = ring.readPosition;
        for (int k = 1; k <= n; ++k) {
            int cell = r - k;
            if (cell < 0) cell += ring.length;
            ring.left[cell] = 0.0f;
            ring.right[cell] = 0.0f;
        }
    }
};

}  // namespace reference
