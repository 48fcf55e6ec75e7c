#include "tools/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Renders shorter than this finish before a bar would be worth drawing.
constexpr auto kQuietStart = std::chrono::milliseconds(400);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int terminalWidth(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, long long totalFrames, double sampleRate)
    : stream(stream),
      totalFrames(totalFrames),
      sampleRate(sampleRate),
      enabled(totalFrames > 0 && isatty(fileno(stream))),
      startTime(Clock::now()) {}

ProgressBar::~ProgressBar() {
    if (shown) std::fputc('\n', stream);
}

void ProgressBar::update(long long framesDone) {
    if (!enabled) return;
    lastFrames = framesDone;
    const auto now = Clock::now();
    if (now - startTime < kQuietStart || (shown && now - lastDraw < kRedrawInterval)) return;
    const double fraction =
        std::clamp(static_cast<double>(framesDone) / static_cast<double>(totalFrames), 0.0, 1.0);
    const std::string line = formatProgressLine(
        fraction, static_cast<double>(framesDone) / sampleRate,
        static_cast<double>(totalFrames) / sampleRate, terminalWidth(stream) - 1);
    std::fprintf(stream, "\r%s", line.c_str());
    std::fflush(stream);
    shown = true;
    lastDraw = now;
}

void ProgressBar::finish() {
    if (!shown) return;
    lastDraw = {};
    update(lastFrames);
    std::fputc('\n', stream);
    std::fflush(stream);
    shown = false;
}

std::string formatProgressLine(double fraction, double doneSeconds, double totalSeconds,
                               int width) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%4d%%  %.1f s of %.1f s",
                  static_cast<int>(std::floor(fraction * 100.0)), doneSeconds, totalSeconds);
    const int barWidth = std::min(50, width - static_cast<int>(std::strlen(numbers)) - 4);
    if (barWidth < 4)
        return std::string(numbers).substr(0, static_cast<std::size_t>(std::max(width, 0)));
    const int filled = static_cast<int>(std::floor(fraction * barWidth));
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '.');
    line += "]  ";
    line += numbers;
    return line;
}
