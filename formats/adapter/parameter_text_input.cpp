#include "formats/adapter/parameter_text_input.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/parameter_display.h"
#include "dsp/parameter_table.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A plain decimal: optional sign, digits, optional point and digits. Read by hand so that the
// host's locale (a decimal comma) cannot change what a text means. `rest` gets what follows.
std::optional<double> leadingDecimal(std::string_view text, std::string_view& rest) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    double number = 0.0;
    double scale = 1.0;
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) scale /= 10.0;
            number = number * (point ? 1.0 : 10.0) + (point ? (c - '0') * scale : (c - '0'));
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    rest = trimmed(text.substr(at));
    return negative ? -number : number;
}

std::string_view displayOf(std::int32_t index, float value, char (&buffer)[kParameterTextCapacity]) {
    buffer[0] = '\0';
    parameterDisplayText(index, value, buffer);
    return buffer;
}

}  // namespace

std::optional<float> parameterValueFromText(std::int32_t index, const char* text) {
    if (!isValidParameter(index) || !text) return std::nullopt;
    const std::string_view typed = trimmed(text);
    const ParameterInfo& info = parameterInfo(index);
    if (!isContinuousParameter(index)) {
        if (sameLetters(typed, info.onText)) return 1.0f;
        if (sameLetters(typed, info.offText)) return 0.0f;
        return std::nullopt;
    }
    std::string_view rest;
    const std::optional<double> shown = leadingDecimal(typed, rest);
    if (!shown || !(rest.empty() || sameLetters(rest, info.label))) return std::nullopt;
    const double exact = (*shown - info.hostDisplay.offset) / info.hostDisplay.factor;
    // The display cuts digits rather than rounding, so a shown text is a little below its value:
    // allow that much past either end of the range.
    constexpr double kSlack = 1e-6;
    if (!(exact >= -kSlack && exact <= 1.0 + kSlack)) return std::nullopt;
    const float nearest = static_cast<float>(std::fmin(1.0, std::fmax(0.0, exact)));

    // The nearest float may show one digit lower than the text (the display cuts); a few steps up
    // find the value that shows the text itself, when the text is one the display writes.
    const std::string_view number = typed.substr(0, typed.size() - rest.size());
    const std::string_view wanted = trimmed(number);
    char buffer[kParameterTextCapacity];
    float candidate = nearest;
    for (int step = 0; step < 64 && candidate <= 1.0f; ++step) {
        if (displayOf(index, candidate, buffer) == wanted) return candidate;
        candidate = std::nextafter(candidate, 2.0f);
    }
    return nearest;
}
