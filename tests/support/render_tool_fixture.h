// pektchorus-render run as a program: small generated files in a temporary folder, and the
// built tool started on them with its standard streams caught (files or pipes).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace render_tool {

namespace fs = std::filesystem;

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved

    float at(sf_count_t frame, int channel) const {
        return samples[static_cast<std::size_t>(frame * info.channels + channel)];
    }
};

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How the tool's standard streams are connected for one run.
struct Streams {
    std::optional<std::string> input;  // bytes fed through a pipe as standard input
    bool outputPipe = false;           // standard output a pipe (else a regular file)
    fs::path workingFolder;            // empty: the test's own
    fs::path inputFile;                // standard input opened on this file
    fs::path outputFile;               // standard output opened on this file ...
    int outputFlags = 0;               // ... with these open flags (O_APPEND, O_RDWR)
    bool outputClosed = false;         // standard output closed
    bool errorReaderGone = false;      // standard error a pipe nobody reads
    std::optional<uid_t> user;         // run as this user (and group of the same number)
    std::optional<gid_t> extraGroup;   // ... who also belongs to this group
    int inputDescriptor = -1;          // standard input this open descriptor (a socket)
    int outputDescriptor = -1;         // standard output this open descriptor, where it stands
    std::vector<std::string> environment;  // NAME=VALUE added to the tool's environment

    Streams& feeding(std::string bytes) {
        input = std::move(bytes);
        return *this;
    }
    Streams& pipedOut() {
        outputPipe = true;
        return *this;
    }
    Streams& in(fs::path folder) {
        workingFolder = std::move(folder);
        return *this;
    }
    Streams& readingFile(fs::path file) {
        inputFile = std::move(file);
        return *this;
    }
    Streams& writingFile(fs::path file, int flags) {
        outputFile = std::move(file);
        outputFlags = flags;
        return *this;
    }
};

// Joins texts by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
inline std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += part;
    return text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A render's temporary file is hidden beside its output; none may be left when it ends.
inline bool hasHiddenFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) return true;
    }
    return false;
}

// A few sines and a little noise at half scale: busy enough that any wet signal changes it.
inline std::vector<float> testSignal(int channels, sf_count_t frames, double amplitude = 1.0) {
    std::vector<float> samples;
    unsigned noise = 12345;
    for (sf_count_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1103515245u + 12345u;
            const double t = static_cast<double>(i) / 44100.0;
            const double tone = 0.3 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) +
                                0.15 * std::sin(2 * M_PI * 1234.5 * t);
            samples.push_back(static_cast<float>(
                amplitude * (tone + 0.05 * ((noise >> 16) / 32768.0 - 1.0))));
        }
    }
    return samples;
}

inline void writeAudio(const fs::path& path, int format, int channels,
                       const std::vector<float>& samples, int sampleRate = 44100) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(file);
}

// Read to the end, whatever the header says: a file written into a pipe announces no length.
inline Audio readAudio(const fs::path& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (!file) return audio;
    std::vector<float> piece(static_cast<std::size_t>(4096 * audio.info.channels));
    sf_count_t frames = 0, got = 0;
    while ((got = sf_readf_float(file, piece.data(), 4096)) > 0) {
        audio.samples.insert(audio.samples.end(), piece.begin(),
                             piece.begin() + static_cast<std::ptrdiff_t>(got * audio.info.channels));
        frames += got;
    }
    audio.info.frames = frames;
    sf_close(file);
    return audio;
}

// Samples whose bits differ between two renders (every sample of the longer one beyond the
// shorter counts).
inline std::size_t differingSamples(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t differing = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        differing += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    }
    return differing;
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (fs::temp_directory_path() / "pektchorus-render-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A program that stops reading its input early makes a write fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        streams = fs::temp_directory_path() / ("pektchorus-render-streams-" + dir.filename().string());
        fs::create_directory(streams);
    }
    void TearDown() override {
        fs::remove_all(dir);
        fs::remove_all(streams);
    }

    // Starts the program; finish() waits for it.
    pid_t start(const std::vector<std::string>& arguments, const Streams& how = {}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int inputEnds[2] = {-1, -1}, outputEnds[2] = {-1, -1};
        if (how.input) {
            EXPECT_EQ(pipe2(inputEnds, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, inputEnds[0], 0);
        }
        if (how.inputDescriptor >= 0) posix_spawn_file_actions_adddup2(&actions, how.inputDescriptor, 0);
        if (!how.inputFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 0, how.inputFile.c_str(), O_RDONLY, 0);
        }
        if (how.outputDescriptor >= 0) {
            posix_spawn_file_actions_adddup2(&actions, how.outputDescriptor, 1);
        } else if (how.outputPipe) {
            EXPECT_EQ(pipe2(outputEnds, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, outputEnds[1], 1);
        } else if (how.outputClosed) {
            posix_spawn_file_actions_addclose(&actions, 1);
        } else if (!how.outputFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, how.outputFile.c_str(),
                                             O_WRONLY | O_CREAT | how.outputFlags, 0644);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, (streams / "stdout").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        int errorEnds[2] = {-1, -1};
        if (how.errorReaderGone) {
            EXPECT_EQ(pipe2(errorEnds, O_CLOEXEC), 0);
            close(errorEnds[0]);
            posix_spawn_file_actions_adddup2(&actions, errorEnds[1], 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, (streams / "stderr").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (!how.workingFolder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, how.workingFolder.c_str());
        }
        std::vector<std::string> words;
        if (how.user) {
            const std::string id = std::to_string(*how.user);
            words = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                     how.extraGroup ? "--groups=" + std::to_string(*how.extraGroup) : "--clear-groups",
                     "--"};
        }
        words.push_back(PEKTCHORUS_RENDER_TOOL);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // The tool's environment: this one's, with the names the run sets replaced.
        std::vector<std::string> environmentWords;
        for (char** entry = environ; *entry; ++entry) {
            const std::string word = *entry;
            const std::string name = word.substr(0, word.find('=') + 1);
            if (std::none_of(how.environment.begin(), how.environment.end(),
                             [&](const std::string& set) { return set.starts_with(name); }))
                environmentWords.push_back(word);
        }
        environmentWords.insert(environmentWords.end(), how.environment.begin(), how.environment.end());
        std::vector<char*> environment;
        for (std::string& word : environmentWords) environment.push_back(word.data());
        environment.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (errorEnds[1] >= 0) close(errorEnds[1]);

        if (how.input) {
            close(inputEnds[0]);
            inputFeeder = inputEnds[1];
        }
        if (how.outputPipe) {
            close(outputEnds[1]);
            outputReader = outputEnds[0];
        }
        return pid;
    }

    // Feeds bytes to a started program's standard input; closeInput() ends it.
    void feed(const std::string& bytes) { feedInto(inputFeeder, bytes); }
    static void feedInto(int fd, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t now = write(fd, bytes.data() + done, bytes.size() - done);
            if (now <= 0) break;  // the program stopped reading
            done += static_cast<std::size_t>(now);
        }
    }
    void closeInput() {
        if (inputFeeder >= 0) close(inputFeeder);
        inputFeeder = -1;
    }

    ToolRun finish(pid_t pid) {
        ToolRun run;
        if (outputReader >= 0) {
            char buffer[65536];
            ssize_t got = 0;
            while ((got = read(outputReader, buffer, sizeof buffer)) > 0) run.out.append(buffer, got);
            close(outputReader);
            outputReader = -1;
        }
        closeInput();
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (run.out.empty()) run.out = readText(streams / "stdout");
        run.err = readText(streams / "stderr");
        return run;
    }

    // Runs the program to its end; standard input, when given, is fed from another thread so a
    // program that writes before it has read everything cannot stall the test.
    ToolRun render(const std::vector<std::string>& arguments, const Streams& how = {}) {
        const pid_t pid = start(arguments, how);
        std::thread feeder;
        if (how.input) {
            feeder = std::thread([fd = inputFeeder, bytes = *how.input] {
                feedInto(fd, bytes);
                close(fd);
            });
            inputFeeder = -1;
        }
        ToolRun run = finish(pid);
        if (feeder.joinable()) feeder.join();
        return run;
    }

    // The stereo float input most tests render.
    fs::path makeInput(sf_count_t frames = 8192) {
        const fs::path path = dir / "in.wav";
        writeAudio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, frames));
        return path;
    }

    std::vector<std::string> filesInDir(const fs::path& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? dir : folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    fs::path streams;  // the tool's caught stdout and stderr, outside the folder tests look at
    int inputFeeder = -1;
    int outputReader = -1;
};

}  // namespace render_tool
