// Xlib errors of our own display connections, caught instead of ending the host's process.
#pragma once

#include <X11/Xlib.h>

// Xlib reports protocol errors (a parent window that has gone, say) to one process-wide handler
// whose default ends the process. Around each batch of our own requests a trap takes the errors
// of our connection and passes any other to the handler it replaced.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : display(d) {
        // Traps nest (a flush inside event handling presents); only the outermost one swaps
        // the handler, so the one it restores is never our own.
        if (depth++ == 0) {
            trapped = d;
            errors = 0;
            previous = XSetErrorHandler(&ErrorTrap::handle);
        }
    }
    ~ErrorTrap() {
        XSync(display, False);
        if (--depth == 0) {
            XSetErrorHandler(previous);
            trapped = nullptr;
        }
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far; true if any of it failed.
    bool failed() {
        XSync(display, False);
        return errors != 0;
    }

private:
    static int handle(Display* d, XErrorEvent* event) {
        if (d == trapped) {
            ++errors;
            return 0;
        }
        return previous ? previous(d, event) : 0;
    }

    Display* display;
    static inline thread_local int depth = 0;
    static inline thread_local Display* trapped = nullptr;
    static inline thread_local int errors = 0;
    static inline XErrorHandler previous = nullptr;
};
