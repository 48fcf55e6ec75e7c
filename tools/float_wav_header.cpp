#include "tools/float_wav_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t littleEndian16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

bool completeFloatWavHeaderBytes(std::string& header) {
    constexpr std::uint16_t kFloatTag = 3;
    // RIFF size WAVE | "fmt " 16 | 16 bytes | "fact" 4 | 4 bytes | "PAD " n | n bytes | "data"
    constexpr std::size_t kFmt = 12, kFact = kFmt + 8 + 16, kPad = kFact + 8 + 4;
    if (header.size() < kFloatWavHeaderBytes || header.compare(0, 4, "RIFF") != 0 ||
        header.compare(8, 4, "WAVE") != 0 || header.compare(kFmt, 4, "fmt ") != 0 ||
        littleEndian32(header, kFmt + 4) != 16 || littleEndian16(header, kFmt + 8) != kFloatTag ||
        header.compare(kFact, 4, "fact") != 0 || littleEndian32(header, kFact + 4) != 4 ||
        header.compare(kPad, 4, "PAD ") != 0) {
        return false;
    }
    const std::uint32_t padding = littleEndian32(header, kPad + 4);
    if (padding < 2 || kPad + 8 + padding + 4 > header.size() ||
        header.compare(kPad + 8 + padding, 4, "data") != 0) {
        return false;
    }
    std::string fixed = header.substr(0, kFmt + 8 + 16);
    putLittleEndian32(fixed, kFmt + 4, 18);
    fixed.append(2, '\0');  // cbSize: no extension
    fixed.append(header, kFact, 12);
    fixed.append("PAD ");
    fixed.append(4, '\0');
    putLittleEndian32(fixed, fixed.size() - 4, padding - 2);
    fixed.append(padding - 2, '\0');
    fixed.append(header, kPad + 8 + padding, std::string::npos);
    header = fixed;
    return true;
}

std::string completeFloatWavHeader(int fd, off_t start, std::string written) {
    std::string header = std::move(written);
    if (header.empty()) {
        header.assign(kFloatWavHeaderBytes, '\0');
        const ssize_t got = pread(fd, header.data(), header.size(), start);
        if (got < 0) return std::strerror(errno);
        header.resize(static_cast<std::size_t>(got));
    }
    if (!completeFloatWavHeaderBytes(header)) return "";
    if (pwrite(fd, header.data(), header.size(), start) != static_cast<ssize_t>(header.size())) {
        return errno != 0 ? std::strerror(errno) : "a short write";
    }
    return "";
}
