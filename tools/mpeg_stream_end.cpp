#include "tools/mpeg_stream_end.h"

namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool isFrameSync(const std::string& bytes, std::size_t at) {
    return at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF &&
           (static_cast<unsigned char>(bytes[at + 1]) & 0xE0) == 0xE0;
}

}  // namespace

std::optional<std::int64_t> taggedStreamEnd(const std::string& head) {
    std::size_t start = 0;
    if (head.size() >= 10 && head.compare(0, 3, "ID3") == 0) {
        // A synchsafe size: seven bits a byte; a footer adds ten bytes more.
        std::size_t size = 0;
        for (std::size_t i = 6; i < 10; ++i) size = size << 7 | (static_cast<unsigned char>(head[i]) & 0x7F);
        start = 10 + size + ((static_cast<unsigned char>(head[5]) & 0x10) ? 10 : 0);
    }
    if (!isFrameSync(head, start)) return std::nullopt;
    // The tag sits in the first frame after its side information (at most 36 bytes in).
    for (std::size_t at = start + 4; at + 16 <= head.size() && at <= start + 48; ++at) {
        if (head.compare(at, 4, "Xing") != 0 && head.compare(at, 4, "Info") != 0) continue;
        const std::uint32_t flags = bigEndian(head, at + 4);
        if (!(flags & 2)) return std::nullopt;  // no byte count
        const std::size_t bytesAt = at + 8 + ((flags & 1) ? 4 : 0);
        if (bytesAt + 4 > head.size()) return std::nullopt;
        return static_cast<std::int64_t>(start) + bigEndian(head, bytesAt);
    }
    return std::nullopt;
}

bool startsAnotherStream(const std::string& bytes) {
    return bytes.compare(0, 3, "ID3") == 0 || isFrameSync(bytes, 0);
}
