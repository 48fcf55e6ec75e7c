// An X server of the test's own (Xvfb), for tests that change what the desktop publishes (its
// settings manager, its resources): nothing they set reaches other tests' windows.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

class PrivateXServer {
public:
    PrivateXServer() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        if (pid < 0) {
            close(pipeEnds[0]);
            return;
        }
        // Xvfb writes its display number once it takes connections.
        char number[16] = {};
        std::size_t length = 0;
        while (length + 1 < sizeof number) {
            const ssize_t got = read(pipeEnds[0], number + length, 1);
            if (got <= 0 || number[length] == '\n') break;
            ++length;
        }
        close(pipeEnds[0]);
        number[length] = '\0';
        if (length > 0) name = std::string(":") + number;
    }
    ~PrivateXServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when Xvfb did not start.
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};
