#include "tools/stop_signals.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Every signal whose default action ends the process; SIGKILL and SIGSTOP cannot be caught.
struct StopSignal {
    int number;
    const char* name;
};
constexpr StopSignal kStopSignals[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},     {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},
    {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"},     {SIGUSR2, "SIGUSR2"},     {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},     {SIGIO, "SIGIO"},
    {SIGPWR, "SIGPWR"},   {SIGSYS, "SIGSYS"},
};

// Read by the handler: only fixed storage, written while the signals are held back.
struct FileToRemove {
    int folder = -1;
    char name[4096] = {};
};
FileToRemove filesToRemove[kStopSlots];
bool finished = false;
// A progress bar may be half drawn on a terminal: the message starts on a line of its own.
bool stderrIsTerminal = false;
volatile sig_atomic_t writingDiagnostics = 0;

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const StopSignal& signal : kStopSignals) sigaddset(&set, signal.number);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

void writeText(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Only async-signal-safe calls: unlinkat, write, _exit.
bool removeFiles() {
    bool removed = false;
    for (const FileToRemove& file : filesToRemove) {
        removed = (file.name[0] != '\0' && unlinkat(file.folder, file.name, 0) == 0) || removed;
    }
    return removed;
}

// exit() called by anything but the end of main: the render did not finish.
void endedEarly() {
    if (finished) return;
    const bool removed = removeFiles();
    writeText("pektchorus-render: the program was ended (exit called, by the plug-in) before it "
              "finished");
    writeText(removed ? "; the unfinished output was removed\n" : "\n");
    _exit(1);
}

void stopNow(int signal) {
    // A write to a standard error nobody reads any more: that write fails, nothing stops.
    if (signal == SIGPIPE && writingDiagnostics) return;
    const bool removed = removeFiles();
    const char* name = nullptr;
    for (const StopSignal& known : kStopSignals) {
        if (known.number == signal) name = known.name;
    }
    char number[4] = {static_cast<char>('0' + signal / 10), static_cast<char>('0' + signal % 10)};
    if (stderrIsTerminal) writeText("\n");
    writeText("pektchorus-render: stopped by ");
    if (name) {
        writeText(name);
    } else {
        writeText("signal ");
        writeText(number);
    }
    writeText(removed ? "; the unfinished output was removed\n" : "\n");
    _exit(128 + signal);
}

}  // namespace

void catchStopSignals() {
    stderrIsTerminal = isatty(STDERR_FILENO) != 0;
    struct sigaction action {};
    action.sa_handler = stopNow;
    action.sa_mask = stopSignalSet();  // one handler at a time
    for (const StopSignal& signal : kStopSignals) sigaction(signal.number, &action, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &action, nullptr);
    std::atexit(endedEarly);
}

void finishNormally() {
    finished = true;
}

void setFileToRemoveOnStop(int slot, int folder, const std::string& name) {
    StopSignalsHeld held;
    FileToRemove& file = filesToRemove[slot];
    const std::size_t length = name.size() < sizeof file.name ? name.size() : 0;
    std::memcpy(file.name, name.data(), length);
    file.name[length] = '\0';
    file.folder = folder;
}

DiagnosticsBeingWritten::DiagnosticsBeingWritten() { writingDiagnostics = 1; }
DiagnosticsBeingWritten::~DiagnosticsBeingWritten() { writingDiagnostics = 0; }

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t set = stopSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous);
}

StopSignalsHeld::~StopSignalsHeld() {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
