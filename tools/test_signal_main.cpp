// pektchorus-testsignal: writes a few seconds of strummed guitar-like chords as a stereo float
// WAV, a signal on which a chorus is easy to hear. Plucked strings by the Karplus-Strong method:
// a burst of noise circulating in a delay line one period long, softened a little on each pass.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/float_wav_header.h"

namespace {

struct Chord {
    std::vector<int> notes;  // MIDI note numbers, lowest string first
};

// C major 7, A minor 7, F major 7, G: one bar each.
const std::vector<Chord> kProgression = {
    {{48, 55, 59, 64, 67}},
    {{45, 52, 55, 60, 64}},
    {{41, 48, 53, 57, 64}},
    {{43, 50, 55, 59, 62, 67}},
};

constexpr double kStrumGap = 0.028;    // seconds between strings of one strum
constexpr double kDamping = 0.9965;    // loss per pass of the loop, sets the ring time
constexpr double kReleaseTime = 0.03;  // fade when the next chord stops a string
constexpr float kPeak = 0.5f;          // -6 dBFS, headroom for the wet signal

// Deterministic noise, so every run writes the same file.
class Noise {
public:
    float next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(
            static_cast<double>(state >> 40) / static_cast<double>(1ULL << 24) * 2.0 - 1.0);
    }

private:
    std::uint64_t state = 0x5eed;
};

void pluck(std::vector<float>& left, std::vector<float>& right, std::size_t start, std::size_t stop,
           double frequency, float pan, int rate, Noise& noise) {
    const auto period =
        std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(rate / frequency)));
    std::vector<float> loop(period);
    float previous = 0.0f;
    for (float& cell : loop) {  // a gently low-passed burst: a pick, not a hammer
        previous = 0.5f * previous + 0.5f * noise.next();
        cell = previous;
    }
    const auto release = static_cast<std::size_t>(kReleaseTime * rate);
    const float gainLeft = std::cos(pan * 1.5707963f);
    const float gainRight = std::sin(pan * 1.5707963f);
    stop = std::min(stop, left.size());
    for (std::size_t frame = start, i = 0; frame < stop; ++frame, ++i) {
        const std::size_t here = i % period;
        const float sample = loop[here];
        loop[here] = static_cast<float>(kDamping * 0.5 * (sample + loop[(here + 1) % period]));
        const float fade = stop - frame < release
                               ? static_cast<float>(stop - frame) / static_cast<float>(release)
                               : 1.0f;
        left[frame] += sample * fade * gainLeft;
        right[frame] += sample * fade * gainRight;
    }
}

// strtod in the "C" locale the program keeps: Debian 11's g++ 10 has no from_chars for double.
bool parseNumber(std::string_view text, double& value) {
    const std::string copy(text);
    if (copy.empty() || std::isspace(static_cast<unsigned char>(copy.front()))) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value);
}

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "pektchorus-testsignal: %s\n", problem);
    std::fputs("usage: pektchorus-testsignal [--seconds S] [--rate HZ] OUTPUT.wav\n",
               problem ? stderr : stdout);
    return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 6.0;
    double rateValue = 44100.0;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") return usage(nullptr);
        if (argument == "--seconds" || argument == "--rate") {
            if (i + 1 >= argc) return usage("missing value");
            double& target = argument == "--seconds" ? seconds : rateValue;
            if (!parseNumber(argv[++i], target)) return usage("not a number");
        } else if (path.empty() && !argument.starts_with("-")) {
            path = argument;
        } else {
            return usage("unexpected argument");
        }
    }
    if (path.empty()) return usage("missing OUTPUT");
    if (seconds <= 0.0 || seconds > 600.0)
        return usage("--seconds must be above 0 and at most 600");
    if (rateValue < 8000.0 || rateValue > 384000.0) return usage("--rate must be 8000 to 384000");

    const int rate = static_cast<int>(rateValue);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> left(frames), right(frames);
    Noise noise;
    const double bar = seconds / static_cast<double>(kProgression.size());
    for (std::size_t c = 0; c < kProgression.size(); ++c) {
        const Chord& chord = kProgression[c];
        const auto barStart = static_cast<std::size_t>(static_cast<double>(c) * bar * rate);
        const auto barEnd = c + 1 == kProgression.size()
                                ? frames
                                : static_cast<std::size_t>(static_cast<double>(c + 1) * bar * rate);
        for (std::size_t s = 0; s < chord.notes.size(); ++s) {
            const double frequency = 440.0 * std::pow(2.0, (chord.notes[s] - 69) / 12.0);
            const float pan =
                0.25f + 0.5f * static_cast<float>(s) / static_cast<float>(chord.notes.size() - 1);
            const auto start =
                barStart + static_cast<std::size_t>(static_cast<double>(s) * kStrumGap * rate);
            pluck(left, right, start, barEnd, frequency, pan, rate, noise);
        }
    }

    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    const float gain = peak > 0.0f ? kPeak / peak : 1.0f;
    std::vector<float> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i] * gain;
        interleaved[2 * i + 1] = right[i] * gain;
    }

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "pektchorus-testsignal: cannot write '%s': %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return 1;
    }
    // No PEAK chunk: the padding libsndfile writes in its place makes room for the fmt chunk's
    // extension-size field, which sox asks for (tools/float_wav_header.h).
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const auto written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    const int closeError = sf_close(file);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool completed = fd >= 0 && completeFloatWavHeader(fd).empty();
    if (fd >= 0) completed = close(fd) == 0 && completed;
    if (written != static_cast<sf_count_t>(frames) || closeError != 0 || !completed) {
        std::fprintf(stderr, "pektchorus-testsignal: cannot write '%s'\n", path.c_str());
        return 1;
    }
    return 0;
}
