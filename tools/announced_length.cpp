#include "tools/announced_length.h"

#include <cstdlib>
#include <sstream>

long long bytesPerFrameOfFormat(int format, int channels) {
    long long bytes = 0;
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: bytes = 1; break;
        case SF_FORMAT_PCM_16: bytes = 2; break;
        case SF_FORMAT_PCM_24: bytes = 3; break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: bytes = 4; break;
        case SF_FORMAT_DOUBLE: bytes = 8; break;
        default: return 0;
    }
    return bytes * channels;
}

namespace {

// "  Frames      : 88200" -> 88200; "data : 1058400 (should be 2912)" -> 1058400.
long long numberAfterColon(const std::string& line) {
    const auto colon = line.find(':');
    return colon == std::string::npos ? -1 : std::atoll(line.c_str() + colon + 1);
}

}  // namespace

sf_count_t announcedFramesFromLog(const std::string& log, const SF_INFO& info) {
    std::istringstream lines(log);
    std::string line;
    long long commFrames = -1;  // AIFF states its frame count outright
    long long dataBytes = -1;   // WAV, W64, RF64 state the bytes of their data chunk
    bool cutShort = false;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::string text = line.substr(start);
        if (text.starts_with("Frames ")) commFrames = numberAfterColon(text);
        if ((text.starts_with("data ") || text.starts_with("SSND ")) &&
            text.find("(should be") != std::string::npos) {
            cutShort = true;
            if (text.starts_with("data ")) dataBytes = numberAfterColon(text);
        }
    }
    // A header that states no length (a FLAC or Ogg stream) announces nothing to fall short of.
    if (info.frames == SF_COUNT_MAX) return 0;
    if (!cutShort) return info.frames;
    if (commFrames > info.frames) return commFrames;
    const long long frameBytes = bytesPerFrameOfFormat(info.format, info.channels);
    if (dataBytes > 0 && frameBytes > 0 && dataBytes / frameBytes > info.frames)
        return dataBytes / frameBytes;
    return info.frames;
}

bool lengthIsEstimated(const std::string& log, const SF_INFO& info) {
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) return false;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 12, "bitrate mode") == 0)
            return line.find("constant") != std::string::npos;
    }
    return true;
}
