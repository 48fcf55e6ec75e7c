#include "host/gui/desktop_scale.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string_view>

double parseScaleText(const char* text) {
    if (!text) return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text) return 0.0;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0' || !std::isfinite(value) || value <= 0.0) return 0.0;
    return value;
}

double scaleFromXResources(const char* resources) {
    if (!resources) return 0.0;
    constexpr const char* kName = "Xft.dpi:";
    const std::size_t nameLength = std::strlen(kName);
    // One "name:\tvalue" per line; the name starts its line.
    for (const char* line = resources; *line;) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        if (length > nameLength && std::strncmp(line, kName, nameLength) == 0 && length - nameLength < 32) {
            char value[32] = {};
            std::memcpy(value, line + nameLength, length - nameLength);
            const double dpi = parseScaleText(value);
            return dpi > 0.0 ? dpi / 96.0 : 0.0;
        }
        if (!end) break;
        line = end + 1;
    }
    return 0.0;
}

namespace {

// The settings are a byte-order mark, a serial, a count, then per setting: type, name, the serial
// of its last change and a value of that type; every field padded to four bytes.
class XSettingsReader {
public:
    XSettingsReader(const unsigned char* bytes, std::size_t length) : data(bytes), size(length) {}

    bool skip(std::size_t count) {
        if (count > size - offset) return false;
        offset += count;
        return true;
    }
    bool card8(unsigned& value) {
        if (size - offset < 1) return false;
        value = data[offset++];
        return true;
    }
    bool card16(unsigned& value) {
        if (size - offset < 2) return false;
        const unsigned a = data[offset], b = data[offset + 1];
        value = bigEndian ? (a << 8 | b) : (b << 8 | a);
        offset += 2;
        return true;
    }
    bool card32(std::uint32_t& value) {
        if (size - offset < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = data[offset + (bigEndian ? i : 3 - i)];
            value = value << 8 | byte;
        }
        offset += 4;
        return true;
    }
    // A name or string of `length` bytes, padded to four.
    bool text(std::size_t length, std::string_view& value) {
        const std::size_t padded = (length + 3) / 4 * 4;
        if (length > size - offset || padded > size - offset) return false;
        value = {reinterpret_cast<const char*>(data + offset), length};
        offset += padded;
        return true;
    }

    bool bigEndian = false;

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t offset = 0;
};

enum XSettingType : unsigned { kInteger = 0, kString = 1, kColour = 2 };

}  // namespace

XSettingsScale scaleFromXSettings(const unsigned char* data, std::size_t size) {
    XSettingsScale found;
    if (!data) return found;
    XSettingsReader reader(data, size);
    unsigned order = 0;
    std::uint32_t serial = 0, count = 0;
    if (!reader.card8(order) || order > 1) return found;
    reader.bigEndian = order == 1;  // MSBFirst
    if (!reader.skip(3) || !reader.card32(serial) || !reader.card32(count)) return found;
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned type = 0, nameLength = 0;
        std::string_view name;
        std::uint32_t lastChange = 0;
        if (!reader.card8(type) || !reader.skip(1) || !reader.card16(nameLength) ||
            !reader.text(nameLength, name) || !reader.card32(lastChange))
            break;
        if (type == kInteger) {
            std::uint32_t bits = 0;
            if (!reader.card32(bits)) break;
            const auto value = static_cast<std::int32_t>(bits);
            if (name == "Gdk/WindowScalingFactor" && value > 0) found.windowScalingFactor = value;
            if (name == "Xft/DPI" && value > 0) found.xftDpi = value / 1024.0;
        } else if (type == kString) {
            std::uint32_t length = 0;
            std::string_view ignored;
            if (!reader.card32(length) || !reader.text(length, ignored)) break;
        } else if (type == kColour) {
            if (!reader.skip(8)) break;
        } else {
            break;  // a type of unknown length: nothing after it can be found
        }
    }
    return found;
}

double desktopScaleFrom(const char* gdkScale, const XSettingsScale& settings, const char* resources) {
    if (const double scale = parseScaleText(gdkScale); scale > 0.0) return scale;
    if (settings.windowScalingFactor > 1) return settings.windowScalingFactor;
    if (settings.xftDpi > 0.0) return settings.xftDpi / 96.0;
    return scaleFromXResources(resources);
}
