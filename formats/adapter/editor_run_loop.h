// The chorus editor's window in a host that runs it from its own event loop (CLAP's timer and
// descriptor support, VST 3's run loop): no thread of our own. While the window is open, a timer
// idles the editor (it redraws what changed) and, on Linux, so does the window's connection
// becoming readable (X events). A format implements Host over its interface and forwards the
// host's timer and descriptor calls here. Everything runs on the host's main (UI) thread.
#pragma once

#include <cstdint>

#include "formats/adapter/effect_adapter.h"

class EditorRunLoop {
public:
    // What the format's host offers for the open window.
    class Host {
    public:
        virtual ~Host() = default;
        // A timer calling onTimer every periodMs milliseconds; false when the host refused it.
        virtual bool startTimer(std::uint32_t periodMs) = 0;
        virtual void stopTimer() = 0;
        // onDescriptor whenever fd is readable; false when the host refused it.
        virtual bool watchDescriptor(int fd) = 0;
        virtual void unwatchDescriptor(int fd) = 0;
    };

    // Often enough for a knob drag to look smooth; the editor draws only what changed.
    static constexpr std::uint32_t kIdlePeriodMs = 30;
#ifdef _WIN32
    // The host's message loop delivers the window's messages; the timer drives the redraws.
    static constexpr bool kWatchesDescriptor = false;
#else
    static constexpr bool kWatchesDescriptor = true;
#endif

    // Opens the effect's editor inside parentWindow and starts its timer (and descriptor). False,
    // leaving nothing open or registered, when the window cannot be made or the host refuses.
    bool open(EffectAdapter& effect, void* parentWindow, Host& host);
    // Stops the timer and descriptor and closes the window; nothing when it is not open.
    void close();
    bool isOpen() const { return effect != nullptr; }

    // The host's timer fired, or the descriptor it watches for us became readable.
    void onTimer();
    void onDescriptor(int fd);

private:
    EffectAdapter* effect = nullptr;
    Host* host = nullptr;
    bool timerRunning = false;
    int watchedFd = -1;
};
