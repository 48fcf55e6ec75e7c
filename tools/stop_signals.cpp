#include "tools/stop_signals.h"

#include <unistd.h>

#include <csignal>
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
char filesToRemove[kStopSlots][4096];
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

// Only async-signal-safe calls: unlink, write, _exit.
void stopNow(int signal) {
    // A write to a standard error nobody reads any more: that write fails, nothing stops.
    if (signal == SIGPIPE && writingDiagnostics) return;
    bool removed = false;
    for (const char* file : filesToRemove) removed = (file[0] != '\0' && unlink(file) == 0) || removed;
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
}

void setFileToRemoveOnStop(int slot, const std::string& path) {
    StopSignalsHeld held;
    char* file = filesToRemove[slot];
    const std::size_t length = path.size() < sizeof filesToRemove[slot] ? path.size() : 0;
    std::memcpy(file, path.data(), length);
    file[length] = '\0';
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
