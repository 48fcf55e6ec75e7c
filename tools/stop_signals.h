// Every signal whose default action ends the process (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE from
// kill, SIGUSR1, SIGALRM, SIGXFSZ from a file-size limit, SIGXCPU from a processor-time limit,
// a crash ...) ends the render at once, wherever it waits (a pipe, a FIFO with no reader yet):
// the handler removes the unfinished temporary output and exits with 128 + the signal number,
// leaving an existing OUTPUT as it was. SIGKILL cannot be caught: the temporary file's name
// says whose it is, and the next render to the same OUTPUT removes it (tools/replacing_file.h).
#pragma once

#include <signal.h>

#include <string>

// Installs the handlers. Nothing is removed until a temporary file is named below. A call of
// exit() before finishNormally() (a plug-in that ends the program in the middle of a render)
// is a failure too: the temporary files are removed and the exit status is 1.
void catchStopSignals();
void finishNormally();

// The temporary files to remove if a stop signal comes (the audio and the editor picture), by
// name within an open folder; an empty name forgets one. Signals are held back while a name
// changes, so the handler never sees half of it.
void setFileToRemoveOnStop(int slot, int folder, const std::string& name);
inline constexpr int kStopSlots = 2;
inline constexpr int kAudioStopSlot = 0;
inline constexpr int kPictureStopSlot = 1;

// Messages and the progress bar go to standard error, whose reader may have gone away
// (`2>&1 | head`): a SIGPIPE raised by such a write is not a stop, and the write just fails.
class DiagnosticsBeingWritten {
public:
    DiagnosticsBeingWritten();
    ~DiagnosticsBeingWritten();
    DiagnosticsBeingWritten(const DiagnosticsBeingWritten&) = delete;
    DiagnosticsBeingWritten& operator=(const DiagnosticsBeingWritten&) = delete;
};

// Holds the stop signals back while it lives (a rename into place), then lets any that came
// take effect. Nests: the outermost hold decides when.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous;
};
