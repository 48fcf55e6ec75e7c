// pektchorus-render ends with 0 only when OUTPUT holds the whole render, readable as its name
// says; on any failure an existing OUTPUT and the input are left as they were, and nothing is
// left behind. Full disks are private tmpfs mounts in a private mount namespace (root only).
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <cstring>

#include "tests/support/render_tool_fixture.h"

namespace {

using namespace render_tool;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class RenderSafety : public RenderTool {
protected:
    void TearDown() override {
        if (!fullDisk.empty()) umount2(fullDisk.c_str(), MNT_DETACH);
        RenderTool::TearDown();
    }

    // A folder on a private tmpfs with about `free` bytes left, seen by this process and the
    // programs it starts only. Returns false (the test skips) where that cannot be made.
    bool makeFullDisk(std::size_t free = 4096) {
        if (geteuid() != 0) return false;
        if (unshare(CLONE_NEWNS) != 0) return false;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        fullDisk = dir / "full";
        fs::create_directory(fullDisk);
        if (mount("tmpfs", fullDisk.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
        std::ofstream(fullDisk / "filler") << std::string(256 * 1024 - 4096 - free, 'x');
        return true;
    }

    fs::path fullDisk;
};

// ---- every write, flush and close is checked

TEST_F(RenderSafety, FullDiskFailsEveryTypeAndKeepsTheOldFile) {
    if (!makeFullDisk()) GTEST_SKIP() << "a private tmpfs needs root";
    const fs::path input = makeInput(44100);
    writeAudio(dir / "in48.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 48000), 48000);
    // Encoders that keep their last bytes until the file is closed (MPEG, Vorbis, Opus) among
    // them: their final writes failed unseen.
    for (const char* extension : {"wav", "aiff", "caf", "w64", "rf64", "au", "raw", "flac", "ogg",
                                  "opus", "mp3", "paf", "ircam", "nist", "voc", "avr", "mat4",
                                  "mat5", "pvf", "mpc"}) {
        SCOPED_TRACE(extension);
        const fs::path output = fullDisk / joined({"out.", extension});
        std::ofstream(output) << "previous";
        const fs::path source = std::string(extension) == "opus" ? dir / "in48.wav" : input;
        const ToolRun run = render({source, output});
        EXPECT_EQ(run.exitCode, 1);
        // The first line is the tool's (a sanitizer build may add the Vorbis encoder's leak,
        // which libsndfile leaves when a write fails).
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
                  joined({"pektchorus-render: cannot write '", output.string(), "': No space left on device\n"}));
        EXPECT_EQ(readText(output), "previous");
        EXPECT_FALSE(hasHiddenFile(fullDisk));
        fs::remove(output);
    }
}

// ---- lengths and rates a type cannot describe

TEST_F(RenderSafety, LengthsBeyondTheTypeAreRefusedOrFail) {
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, testSignal(2, 4410));
    const std::string inputBytes = readText(dir / "in.wav");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool fromPipe;
        int exitCode;
        const char* message;
    };
    // VOC holds one block of at most 16 MiB: a small stand-in for the 4 GiB of WAV and AIFF,
    // which the unit tests of the length decision cover (a tool that regressed would write it).
    const Case cases[] = {
        {"known length: refused before rendering", {"--tail", "100", "in.wav", "out.voc"}, false, 2,
         "the VOC type can describe at most"},
        {"unknown length: stops where it passes the limit", {"--tail", "100", "-", "out.voc"},
         true, 1, "the render goes on past 4194300 frames"},
        {"unknown length within the limit", {"--tail", "1", "-", "out.voc"}, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "out.voc") << "previous";
        Streams how = Streams().in(dir);
        if (c.fromPipe) how.feeding(inputBytes);
        const ToolRun run = render(c.arguments, how);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(readText(dir / "out.voc"), "previous");
        } else {
            EXPECT_EQ(readAudio(dir / "out.voc").info.frames, 4410 + 44100);
        }
        EXPECT_FALSE(hasHiddenFile(dir));
    }
}

// A WAV whose length is not known in advance is written as RF64, which libsndfile keeps a plain
// WAV while it stays small.
TEST_F(RenderSafety, WavOfUnknownLengthStaysWavWhileSmall) {
    const std::string inputBytes = readText(makeInput(3000));
    const ToolRun run = render({"--set", "Bypass=1", "-", "out.wav"}, Streams().feeding(inputBytes).in(dir));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(dir / "out.wav").substr(0, 4), "RIFF");
    const Audio out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
    EXPECT_EQ(out.info.frames, 3000);
}

// ---- the input, the audio output and the picture are three files

TEST_F(RenderSafety, TheInputIsNeverWrittenHoweverItIsReached) {
    const fs::path input = makeInput(1000);
    const std::string inputBytes = readText(input);
    const std::string in = input, out = dir / "out.wav", png = dir / "editor.png";
    std::ofstream(out) << "previous";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        Streams how;
        const char* message;
    };
    const Case cases[] = {
        {"picture onto the input", {"--editor-png", in, in, out}, {}, "is the input file"},
        {"picture onto the output", {"--editor-png", out, in, out}, {}, "the picture needs a file of its own"},
        {"standard input's file as OUTPUT", {"-", in}, Streams().readingFile(input), "is the input file (standard input)"},
        {"standard output opened on the input", {in, "-"}, Streams().writingFile(input, O_RDWR),
         "standard output is the input file"},
        {"standard output appending to the input", {in, "-"}, Streams().writingFile(input, O_APPEND),
         "standard output is the input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = render(c.arguments, c.how);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_EQ(readText(input), inputBytes);
        EXPECT_EQ(readText(out), "previous");
        EXPECT_FALSE(fs::exists(png));
    }
}

// ---- the picture is written as the audio is; files the user may not write are refused

TEST_F(RenderSafety, PictureAndAudioAreReplacedOnlyWhenCompleteAndAllowed) {
    const fs::path input = makeInput(1000);
    struct Case {
        const char* what;
        bool fullDisk;
        bool otherUser;
        std::vector<std::string> arguments;  // "@" stands for the file
        const char* message;
    };
    const Case cases[] = {
        {"picture on a full disk", true, false, {"--editor-png", "@"}, "No space left on device"},
        {"read-only picture of another user", false, true, {"--editor-png", "@"}, "Permission denied"},
        {"read-only audio of another user", false, true, {input, "@"}, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.fullDisk && !makeFullDisk()) || (c.otherUser && geteuid() != 0)) {
            continue;  // needs root
        }
        fs::path folder = dir;
        Streams how;
        if (c.fullDisk) folder = fullDisk;
        if (c.otherUser) {
            // A folder the other user may add to, holding a file it may only read.
            folder = dir / "shared";
            fs::create_directory(folder);
            fs::permissions(dir, fs::perms::all);
            fs::permissions(folder, fs::perms::all);
            fs::permissions(input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            how.user = 65534;
        }
        const fs::path target = folder / "target";
        std::ofstream(target) << "previous";
        fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(argument == "@" ? target.string() : argument);
        const ToolRun run = render(arguments, how);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, joined({"pektchorus-render: cannot write '", target.string(), "': ", c.message, "\n"}));
        EXPECT_EQ(readText(target), "previous");
        EXPECT_FALSE(hasHiddenFile(folder));
    }
}

// ---- every signal that would end the program removes its temporary file

// The signals sent with kill are in tool_render_files_test.cpp; this one comes from the kernel.
TEST_F(RenderSafety, FileSizeLimitEndsTheRenderAndRemovesItsFile) {
    const fs::path input = makeInput(200000);
    std::ofstream(dir / "out.wav") << "previous";
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const pid_t pid = start({input, dir / "out.wav"});  // the limit is inherited
    setrlimit(RLIMIT_FSIZE, &previous);
    const ToolRun run = finish(pid);
    EXPECT_EQ(run.exitCode, 128 + SIGXFSZ);
    EXPECT_EQ(readText(dir / "out.wav"), "previous");
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// ---- arguments that mean nothing, and output nobody receives

TEST_F(RenderSafety, ArgumentsAndStandardOutputThatCannotServeAreErrors) {
    const fs::path input = makeInput(1000);
    std::optional<fs::path> fullDevice;
    if (geteuid() == 0) {
        fullDevice = dir / "full-device";
        ASSERT_EQ(mknod(fullDevice->c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool closedOutput;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"empty INPUT", {"", dir / "out.wav"}, false, 2, "INPUT is an empty name"},
        {"empty OUTPUT", {input, ""}, false, 2, "OUTPUT is an empty name"},
        {"--help, output closed", {"--help"}, true, 1, "cannot write standard output"},
        {"--version, output closed", {"--version"}, true, 1, "cannot write standard output"},
        {"--info, output closed", {"--info"}, true, 1, "cannot write standard output"},
        {"--help, full device", {"--help"}, false, 1, "cannot write standard output: No space left on device"},
        {"--info, full device", {"--info"}, false, 1, "cannot write standard output: No space left on device"},
        {"audio appended to a file", {"-t", "au", input, "-"}, false, 2, "standard output appends to a file (>>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Streams how;
        how.outputClosed = c.closedOutput;
        if (!c.closedOutput && c.exitCode == 1) {
            if (!fullDevice) continue;  // a private full device needs root
            how.writingFile(*fullDevice, 0);
        }
        if (c.exitCode == 2 && c.arguments.back() == "-") how.writingFile(dir / "appended.au", O_APPEND);
        const ToolRun run = render(c.arguments, how);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    }
    // --info with files renders them as well.
    const ToolRun both = render({"--info", input, dir / "out.wav"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(readAudio(dir / "out.wav").info.frames, 1000);
}

// ---- what the tool streams into a pipe, it reads back from a pipe

TEST_F(RenderSafety, StreamsReadBackFromAPipe) {
    makeInput(3000);
    writeAudio(dir / "in48.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 3000), 48000);
    for (const char* type : {"au", "flac", "ogg", "opus", "mp3", "ircam", "avr", "pvf", "mpc"}) {
        SCOPED_TRACE(type);
        const fs::path input = std::string(type) == "opus" ? dir / "in48.wav" : dir / "in.wav";
        const ToolRun streamed = render({"--set", "Bypass=1", "-t", type, input, "-"}, Streams().pipedOut());
        ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
        std::ofstream(dir / "streamed", std::ios::binary) << streamed.out;
        const sf_count_t frames = readAudio(dir / "streamed").info.frames;
        EXPECT_GT(frames, 0);

        // Through a pipe, and as a file whose header states no length: no truncation warning.
        const ToolRun piped = render({"-", dir / "back.au"}, Streams().feeding(streamed.out));
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(readAudio(dir / "back.au").info.frames, frames);
        const ToolRun fromFile = render({dir / "streamed", dir / "back.au"});
        EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
        EXPECT_EQ(fromFile.err, "");
        EXPECT_EQ(readAudio(dir / "back.au").info.frames, frames);
    }
}

// ---- names and messages

TEST_F(RenderSafety, NamesAndMessagesSayWhatHappened) {
    const fs::path input = makeInput(1000);
    // Names up to the longest a folder takes: the temporary name stays within it.
    for (const std::size_t length : {247u, 248u, 251u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".wav";
        const ToolRun run = render({"-q", input, dir / name});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(dir / name));
        fs::remove(dir / name);
    }

    // NaN samples become silence in an integer type, counted; float keeps them.
    std::vector<float> samples = testSignal(2, 1000);
    samples[10] = samples[11] = samples[501] = std::nanf("");
    writeAudio(dir / "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, samples);
    const ToolRun nan = render({"--set", "Bypass=1", "-b", "16", dir / "nan.wav", dir / "out.wav"});
    EXPECT_EQ(nan.exitCode, 0);
    EXPECT_EQ(nan.err, joined({"pektchorus-render: warning: '", dir / "out.wav",
                               "': 3 samples were not numbers (NaN) and were written as 0\n"}));
    const Audio out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.samples[10], 0.0f);
    EXPECT_EQ(out.samples[501], 0.0f);

    // A message names the file it is about.
    writeAudio(dir / "six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, testSignal(6, 100));
    const ToolRun six = render({dir / "six.wav", dir / "out.wav"});
    EXPECT_EQ(six.exitCode, 1);
    EXPECT_TRUE(contains(six.err, joined({"'", dir / "six.wav", "': INPUT has 6 channels"}))) << six.err;

    // Warnings nobody reads do not undo a finished render.
    writeAudio(dir / "loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 4000, 2.0));
    Streams deaf;
    deaf.errorReaderGone = true;
    const ToolRun unread = render({"--set", "Mix=1", "-b", "16", dir / "loud.wav", dir / "loud16.wav"}, deaf);
    EXPECT_EQ(unread.exitCode, 0);
    EXPECT_EQ(readAudio(dir / "loud16.wav").info.frames, 4000);

    // Any scale above 0 is taken and rounded to the nearest the editor draws.
    const ToolRun scaled = render({"--editor-png", dir / "big.png", "--ui-scale", "100"});
    EXPECT_EQ(scaled.exitCode, 0) << scaled.err;
}

// ---- another maker's plug-in

TEST_F(RenderSafety, AnotherPluginRendersButItsEditorIsNotDrawn) {
    const fs::path input = makeInput(1000);
    const std::string other = PEKTCHORUS_OTHER_PLUGIN;
    const ToolRun info = render({"--plugin", other, "--info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "vendor      \"Another Maker\"")) << info.out;

    const ToolRun rendered = render({"--plugin", other, input, dir / "out.wav"});
    EXPECT_EQ(rendered.exitCode, 0) << rendered.err;
    EXPECT_EQ(differingSamples(readAudio(dir / "out.wav").samples, readAudio(input).samples), 0u);

    const ToolRun picture = render({"--plugin", other, "--editor-png", dir / "editor.png"});
    EXPECT_EQ(picture.exitCode, 1);
    EXPECT_TRUE(contains(picture.err, "is another plug-in")) << picture.err;
    EXPECT_FALSE(fs::exists(dir / "editor.png"));
}

}  // namespace
