// A one-line progress bar on stderr for renders long enough to wait for. Silent when stderr is
// not a terminal (scripts, tests, logs).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class ProgressBar {
public:
    ProgressBar(std::FILE* stream, long long totalFrames, double sampleRate);
    // Ends a bar left half-way (an error follows on a line of its own).
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void update(long long framesDone);
    // Leaves the last state on its own line, if the bar was ever shown.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* stream;
    long long totalFrames;
    double sampleRate;
    bool enabled;
    bool shown = false;
    Clock::time_point startTime;
    Clock::time_point lastDraw;
    long long lastFrames = 0;
};

// "[##########..........]  50%  1.2 s of 2.4 s", fitted into width columns.
std::string formatProgressLine(double fraction, double doneSeconds, double totalSeconds, int width);
