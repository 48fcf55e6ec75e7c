#include "formats/adapter/editor_run_loop.h"

bool EditorRunLoop::open(EffectAdapter& adapter, void* parentWindow, Host& loopHost) {
    if (effect || !parentWindow || !adapter.openEditor(parentWindow)) return false;
    effect = &adapter;
    host = &loopHost;
    timerRunning = host->startTimer(kIdlePeriodMs);
    bool watching = timerRunning;
    if (kWatchesDescriptor) {
        const int fd = effect->editorEventFileDescriptor();
        watching = watching && fd >= 0 && host->watchDescriptor(fd);
        if (watching) watchedFd = fd;
    }
    if (!watching) {
        close();
        return false;
    }
    return true;
}

void EditorRunLoop::close() {
    if (!effect) return;
    if (watchedFd >= 0) host->unwatchDescriptor(watchedFd);
    watchedFd = -1;
    if (timerRunning) host->stopTimer();
    timerRunning = false;
    effect->closeEditor();
    effect = nullptr;
    host = nullptr;
}

void EditorRunLoop::onTimer() {
    if (effect) effect->idleEditor();
}

void EditorRunLoop::onDescriptor(int fd) {
    if (effect && fd == watchedFd) effect->idleEditor();
}
