// The editor in a CLAP host: embedded in the host's window (X11 on Linux, Win32 on Windows), at
// the host's scale, and run by the host's event loop through EditorRunLoop: idle from its timer,
// and on Linux the window's X events when the host sees the connection readable. No thread of our
// own; a host that offers neither a timer nor descriptor watching gets no editor rather than a
// frozen one.
#include <cstring>

#include "formats/clap/chorus_clap_plugin.h"

namespace {

#ifdef _WIN32
constexpr const char* kWindowApi = clap::kWindowApiWin32;
#else
constexpr const char* kWindowApi = clap::kWindowApiX11;
#endif

}  // namespace

bool ChorusClapPlugin::guiApiSupported(const char* api, bool floating) const {
    return !floating && api && std::strcmp(api, kWindowApi) == 0;
}

bool ChorusClapPlugin::createGui(const char* api, bool floating) {
    if (guiCreated || !guiApiSupported(api, floating)) return false;
    const bool timers = hostTimers && hostTimers->registerTimer && hostTimers->unregisterTimer;
#ifdef _WIN32
    // The host's message loop delivers the window's messages; the timer drives the redraws.
    if (!timers) return false;
#else
    const bool fds = hostFds && hostFds->registerFd && hostFds->unregisterFd;
    if (!timers || !fds) return false;
#endif
    guiCreated = true;
    return true;
}

void ChorusClapPlugin::destroyGui() {
    editorWindow.close();
    guiCreated = false;
}

bool ChorusClapPlugin::setGuiScale(double scale) {
    return guiCreated && effect->setEditorScale(static_cast<float>(scale));
}

bool ChorusClapPlugin::guiSize(std::uint32_t& width, std::uint32_t& height) const {
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!guiCreated || !effect->editorSize(w, h) || w <= 0 || h <= 0) return false;
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

bool ChorusClapPlugin::setGuiParent(const clap::Window& window) {
    if (!guiCreated || editorWindow.isOpen() || !window.api || std::strcmp(window.api, kWindowApi) != 0) return false;
#ifdef _WIN32
    void* parent = window.win32;
#else
    void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.x11));
#endif
    return editorWindow.open(*effect, parent, *this);
}

bool ChorusClapPlugin::startTimer(std::uint32_t periodMs) {
    clap::Id timer = clap::kInvalidId;
    if (!hostTimers->registerTimer(host, periodMs, &timer)) return false;
    idleTimer = timer;
    return true;
}

void ChorusClapPlugin::stopTimer() {
    hostTimers->unregisterTimer(host, idleTimer);
    idleTimer = clap::kInvalidId;
}

bool ChorusClapPlugin::watchDescriptor(int fd) {
#ifdef _WIN32
    (void)fd;
    return false;
#else
    return hostFds->registerFd(host, fd, clap::kPosixFdRead);
#endif
}

void ChorusClapPlugin::unwatchDescriptor(int fd) {
#ifndef _WIN32
    hostFds->unregisterFd(host, fd);
#else
    (void)fd;
#endif
}

void ChorusClapPlugin::onTimer(clap::Id timer) {
    if (timer == idleTimer) editorWindow.onTimer();
}

void ChorusClapPlugin::onFd(int fd, std::uint32_t) { editorWindow.onDescriptor(fd); }
