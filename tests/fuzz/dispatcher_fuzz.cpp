// Fuzz target: turns bytes into a sequence of host calls on one instance: dispatcher opcodes with
// any index, value, float and pointer, parameter sets, program changes and names, sample-rate and
// block-size changes and process calls of any length with guarded buffers. Besides crashes and
// sanitizer reports it stops on broken invariants: a guard zone or an input buffer written,
// positions outside the ring, non-finite output where the input and parameters allow none.
//
// The product code is linked in directly and driven through the effect record only, exactly the
// calls a host makes; loading the plug-in itself is covered by the host tests.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/chorus_effect.h"
#include "core/create_instance.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/host_write_sizes.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return offset >= size; }
    std::uint8_t byte() { return offset < size ? data[offset++] : 0; }
    template <typename T>
    T raw() {
        T value{};
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) { return table[byte() % N]; }

    // Parameter values: a 0..1 grid, the awkward values, or any bit pattern.
    float value() {
        static const float special[] = {0.0f, 1.0f, -0.0f, 0.5f, 0.50000006f, kNaN, -kNaN, kInf, -kInf,
                                        1e30f, -1e30f, -1.0f, 2.0f, std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
        const std::uint8_t b = byte();
        if (b < 128) return static_cast<float>(b) / 127.0f;
        if (b < 128 + 16) return special[b - 128];
        return raw<float>();
    }
    VstInt32 index() {
        static const VstInt32 table[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 15, 16, INT_MIN, INT_MAX, 255};
        return pick(table);
    }
    VstIntPtr wide() {
        static const VstIntPtr table[] = {0, 1, -1, 2, 15, 16, 17, 512, 1024, 8192, INT_MAX, INT_MIN,
                                          INTPTR_MAX, INTPTR_MIN, 0x100000000LL};
        const std::uint8_t b = byte();
        return b < 240 ? table[b % 15] : raw<VstIntPtr>();
    }
    std::int32_t frames() {
        static const std::int32_t table[] = {0,    1,    2,    3,    31,   64,   128, 256,   512,    1023,
                                             1024, 1025, 2048, 4096, 8191, 8192, -1,  -1024, INT_MIN};
        const std::uint8_t b = byte();
        return b < 190 ? table[b % 19] : static_cast<std::int32_t>(raw<std::uint16_t>() % 9000);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "dispatcher_fuzz: %s\n", what);
    std::abort();
}

VstIntPtr fuzzHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 44100;
        default: return 0;
    }
}

float sampleOf(std::uint8_t kind, std::size_t i, int channel, std::uint8_t seed) {
    switch (kind % 9) {
        case 0: return 0.0f;
        case 1: return ((i / 13 + static_cast<std::size_t>(channel)) % 2) ? 1.0f : -1.0f;
        case 2: return std::numeric_limits<float>::denorm_min() * static_cast<float>(1 + i % 50);
        case 3: return static_cast<float>(std::sin(0.01 * static_cast<double>(i + seed) + channel) * 0.9);
        case 4: {
            std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + seed * 977u + static_cast<std::uint32_t>(channel);
            x ^= x >> 15;
            x *= 2246822519u;
            x ^= x >> 13;
            return static_cast<float>(x) / 2147483648.0f - 1.0f;
        }
        case 5: return i % 7 == seed % 7 ? kNaN : 0.5f;
        case 6: return i % 5 == 0 ? (channel ? -kInf : kInf) : 0.25f;
        case 7: return 1e30f;
        default: return static_cast<float>(seed) / 255.0f;
    }
}
bool isAudioKind(std::uint8_t kind) { return kind % 9 <= 4 || kind % 9 == 8; }

// One instance and what the fuzzer knows about it.
struct Session {
    AEffect* effect = nullptr;
    bool ringPoisoned = false;          // non-audio input may still sit in the ring
    std::int64_t framesSincePoison = 0;
    static constexpr std::int64_t kFrameBudget = 20000;
    std::int64_t framesProcessed = 0;
    static constexpr double kRingCellBudget = 4.2e6;
    double ringCells = 0.0;  // cells of the rings the rates of this input asked for

    void open() {
        effect = createEffectInstance(fuzzHost);
        ringPoisoned = false;
        framesSincePoison = 0;
    }
    void close() {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }
    const ChorusEffect& state() const { return *static_cast<const ChorusEffect*>(effect->object); }

    void checkPositions() const {
        const ChorusEffect& s = state();
        const std::int32_t length = s.getRingLength();
        const std::int32_t read = s.getReadPosition();
        const std::int32_t write = s.getWritePosition();
        if (read < 0 || read >= length || write < 0 || write >= length) fail("position outside the ring");
        float delay = effect->getParameter(effect, 2);
        delay = !(delay >= 0.0f) ? 0.0f : (delay > 1.0f ? 1.0f : delay);
        const auto expected = static_cast<std::int32_t>((static_cast<double>(delay) * 30.0 + 15.0) *
                                                        static_cast<double>(length) * static_cast<double>(0.001f));
        if (((write - read) % length + length) % length != expected) fail("write position lost its delay");
    }

    void process(ByteReader& in) {
        std::int32_t frames = in.frames();
        // A sequence of calls matters more than the amount of audio: past a budget per input,
        // blocks stay short so the fuzzer keeps its pace.
        if (framesProcessed > kFrameBudget && frames > 16) frames = 1 + frames % 16;
        if (frames > 0) framesProcessed += frames;
        const std::uint8_t how = in.byte();
        const std::uint8_t kind = in.byte();
        const std::uint8_t seed = in.byte();
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 64;

        const bool bypass = effect->getParameter(effect, 6) > 0.5f;
        const bool expectFinite = isAudioKind(kind) &&
                                  (bypass || !ringPoisoned);

        GuardedStereo input(n), output(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            input.left[i] = sampleOf(kind, i, 0, seed);
            input.right[i] = sampleOf(kind, i, 1, seed);
        }
        const bool inPlace = how % 3 == 2;
        if (inPlace) {
            for (std::size_t i = 0; i < n; ++i) {
                output.left[i] = input.left[i];
                output.right[i] = input.right[i];
            }
        }
        float** inputs = inPlace ? output.channels : input.channels;
        if (how % 3 == 1) {
            effect->process(effect, inputs, output.channels, frames);
        } else {
            effect->processReplacing(effect, inputs, output.channels, frames);
        }

        if (!input.guardsIntact() || !output.guardsIntact()) fail("guard zone written");
        for (std::size_t i = 0; i < n; ++i) {
            const float l = sampleOf(kind, i, 0, seed);
            const float r = sampleOf(kind, i, 1, seed);
            if (std::memcmp(&input.left[i], &l, sizeof l) != 0 || std::memcmp(&input.right[i], &r, sizeof r) != 0) {
                fail("input buffer written");
            }
        }
        if (frames <= 0) {
            for (std::size_t i = 0; i < n; ++i) {
                const float expected = inPlace ? input.left[i] : 0.0f;
                if (std::memcmp(&output.left[i], &expected, sizeof expected) != 0) fail("empty block wrote output");
            }
        } else if (expectFinite) {
            for (std::size_t i = 0; i < n; ++i) {
                if (!std::isfinite(output.left[i]) || !std::isfinite(output.right[i])) fail("non-finite output");
            }
        }
        checkPositions();

        if (frames > 0 && !isAudioKind(kind)) {
            ringPoisoned = true;
            framesSincePoison = 0;
        } else if (frames > 0 && ringPoisoned) {
            // Every ring cell is overwritten or cleared within one lap of the ring.
            framesSincePoison += frames;
            if (framesSincePoison > 2 * static_cast<std::int64_t>(state().getRingLength()) + 2048) ringPoisoned = false;
        }
    }

    void dispatchAny(ByteReader& in) {
        static const VstInt32 known[] = {effOpen, effSetProgram, effGetProgram, effSetProgramName, effGetProgramName,
                                         effGetParamLabel, effGetParamDisplay, effGetParamName, effGetVu,
                                         effSetSampleRate, effSetBlockSize, effMainsChanged, effEditGetRect,
                                         effEditOpen, effEditClose, effEditIdle, effGetProgramNameIndexed, effGetInputProperties,
                                         effGetOutputProperties, effGetPlugCategory, effGetEffectName,
                                         effGetVendorString, effGetProductString, effGetVendorVersion, effCanDo,
                                         effGetVstVersion, effEditKeyDown, effEditKeyUp, effSetEditKnobMode};
        const std::uint8_t b = in.byte();
        VstInt32 opcode = b < 200 ? known[b % (sizeof known / sizeof known[0])] : static_cast<VstInt32>(in.byte());
        if (b == 255) opcode = in.raw<VstInt32>();
        // effClose ends the instance (its own operation below). effEditOpen's pointer is a host
        // window: it gets a null parent, which keeps the editor's frame in memory.
        if (opcode == effClose) return;
        const VstInt32 index = in.index();
        const VstIntPtr value = in.wide();
        float opt = in.value();
        if (opcode == effSetSampleRate) opt = sampleRate(in, opt);
        const std::uint8_t pointerKind = in.byte();
        if (opcode == effEditOpen || pointerKind % 2 == 0) {
            effect->dispatcher(effect, opcode, index, value, nullptr, opt);
            if (opcode == effMainsChanged && value) ringPoisoned = false;
            return;
        }
        // A terminated text of some length in a guarded buffer, for opcodes that read or write.
        GuardedBuffer<char> buffer(512, 'x');
        const std::size_t textLength = in.byte() % 100;
        buffer[textLength < 511 ? textLength : 511] = '\0';
        buffer[511] = '\0';
        effect->dispatcher(effect, opcode, index, value, buffer.data(), opt);
        if (!buffer.guardsIntact()) fail("text buffer guard written");
        for (std::size_t i = writableBytes(opcode); i < 511; ++i) {
            const char expected = i == textLength ? '\0' : 'x';
            if (buffer[i] != expected) fail("wrote past the text it may write");
        }
        if (opcode == effMainsChanged && value) ringPoisoned = false;
    }

    // Every rate the effect accepts, 1000 to 4000000 Hz: the common ones, both ends and their
    // neighbours, rates spread evenly over the octaves between, and now and then any float
    // (mostly one the effect refuses). A ring has as many cells as the rate has hertz, and zeroing
    // fresh memory is what a rate costs (under the address sanitizer every large allocation is a
    // new mapping whose pages fault in), and each resume zeroes the whole ring again: rates above
    // 384 kHz come one in 64, and an input gets one ring of the largest size at the most (later
    // rates above 48 kHz fold to 48 kHz).
    float sampleRate(ByteReader& in, float anyValue) {
        static const float rates[] = {1000.0f,  1000.5f,  1500.0f,  2000.0f,   2047.0f,
                                      8000.0f,  11025.0f, 22050.0f, 44100.0f,  48000.0f,
                                      88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f};
        static const float huge[] = {3999999.0f, 4000000.0f};
        constexpr double kLargeRate = 384000.0;
        const auto spread = [&](double low, double high) {
            const double octaves = std::log2(high / low);
            return static_cast<float>(low * std::exp2(octaves * in.raw<std::uint16_t>() / 65535.0));
        };
        const std::uint8_t r = in.byte();
        float rate = anyValue;
        if (r < 2) {
            rate = huge[r];
        } else if (r < 4) {
            rate = spread(kLargeRate, kHighestSampleRate);
        } else if (r < 150) {
            rate = rates[r % 15];
        } else if (r < 250) {
            rate = spread(kLowestSampleRate, kLargeRate);
        }
        if (rate >= kLowestSampleRate && rate <= kHighestSampleRate) {
            if (rate > 48000.0f && ringCells + rate > kRingCellBudget) rate = 48000.0f;
            ringCells += rate;
        }
        return rate;
    }

    void setProgramName(ByteReader& in) {
        const std::size_t length = in.byte() % 64 + (in.byte() == 0xff ? 1000 : 0);
        std::vector<char> name(length + 1, '\0');
        for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>(in.byte() | 1);
        effect->dispatcher(effect, effSetProgramName, 0, 0, name.data(), 0.0f);
        char stored[64];
        std::memset(stored, 'x', sizeof stored);
        effect->dispatcher(effect, effGetProgramName, 0, 0, stored, 0.0f);
        if (std::memchr(stored, '\0', 24) == nullptr) fail("program name not terminated within 24 bytes");
        for (std::size_t i = 24; i < sizeof stored; ++i) {
            if (stored[i] != 'x') fail("program name wrote past 24 bytes");
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    Session session;
    session.open();
    if (!session.effect) fail("no instance");
    int operations = 0;
    while (!in.empty() && operations++ < 400) {
        switch (in.byte() % 10) {
            case 0:
            case 1: {
                const VstInt32 index = in.index();
                session.effect->setParameter(session.effect, index, in.value());
                session.checkPositions();
                break;
            }
            case 2: session.process(in); break;
            case 3: session.process(in); break;
            case 4: session.dispatchAny(in); break;
            case 5: session.dispatchAny(in); break;
            case 6: session.effect->dispatcher(session.effect, effSetProgram, 0, in.wide(), nullptr, 0.0f); break;
            case 7: session.setProgramName(in); break;
            case 8: (void)session.effect->getParameter(session.effect, in.index()); break;
            case 9:
                if (in.byte() % 8 == 0) {
                    session.close();
                    session.open();
                    if (!session.effect) fail("no instance");
                }
                break;
        }
    }
    session.close();
    return 0;
}
