// Where pektchorus-render writes, end to end, class by class of the ways a render could lose
// data and still end with 0: standard output by another name, links the kernel would not
// follow, the picture and the audio, standard output with content, reads that fail, temporary
// files, what a replaced file keeps, hangs and crashes, lengths and messages. The decision
// itself is tried row by row in tool_output_targets_test.cpp; these runs check that the tool
// carries it out. Rows that need root or a kernel setting skip where they cannot run.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/support/render_tool_fixture.h"

namespace {

using namespace render_tool;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Bytes from a descriptor's start, whatever its position.
std::string readDescriptor(int fd) {
    std::string bytes;
    char buffer[65536];
    ssize_t got = 0;
    for (off_t at = 0; (got = pread(fd, buffer, sizeof buffer, at)) > 0; at += got) bytes.append(buffer, got);
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class RenderTargets : public RenderTool {
protected:
    // The input rendered (bypassed) into another type, for inputs of that type.
    fs::path convert(const fs::path& input, const std::string& extension) {
        const fs::path converted = dir / ("converted." + extension);
        const ToolRun run = render({"-q", "--set", "Bypass=1", input, converted});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return converted;
    }
    // Samples of a file held in memory.
    sf_count_t framesOf(const std::string& bytes) {
        writeFile(streams / "held", bytes);
        return readAudio(streams / "held").info.frames;
    }
};

// ---- 1. standard output's and standard error's files, by any name

TEST_F(RenderTargets, EveryNameOfStandardOutputIsStandardOutput) {
    const fs::path input = makeInput(2000);
    const std::string earlier(1000, 'e');
    const std::size_t renderBytes = 2000 * 2 * 4;  // raw float
    for (const std::string& name : {std::string("/dev/stdout"), std::string("/proc/self/fd/1"),
                                    std::string("/dev/fd/1"), (dir / "log.raw").string()}) {
        SCOPED_TRACE(name);
        writeFile(dir / "log.raw", earlier);
        // Appending (>>): the earlier bytes stay, the render follows them.
        const ToolRun appended = render({"-q", input, name, "-t", "raw"},
                                        Streams().writingFile(dir / "log.raw", O_APPEND));
        EXPECT_EQ(appended.exitCode, 0) << appended.err;
        const std::string log = readText(dir / "log.raw");
        EXPECT_EQ(log.size(), earlier.size() + renderBytes);
        EXPECT_EQ(log.substr(0, earlier.size()), earlier);
        // Appending takes raw samples only, as with -.
        const ToolRun refused = render({"-q", input, name, "-t", "au"},
                                       Streams().writingFile(dir / "log.raw", O_APPEND));
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(contains(refused.err, "appends to a file (>>)")) << refused.err;
        EXPECT_EQ(readText(dir / "log.raw"), log);
    }
    // A pipe, which no name of a folder leads to.
    const ToolRun piped = render({"-q", "--set", "Bypass=1", input, "/dev/stdout", "-t", "au"}, Streams().pipedOut());
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(framesOf(piped.out), 2000);
    // A file deleted while standard output is open on it.
    const int deleted = open((dir / "deleted.au").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(deleted, 0);
    fs::remove(dir / "deleted.au");
    Streams intoDeleted;
    intoDeleted.outputDescriptor = deleted;
    const ToolRun gone = render({"-q", input, "/dev/stdout", "-t", "au"}, intoDeleted);
    EXPECT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_EQ(framesOf(readDescriptor(deleted)), 2000);
    close(deleted);
    // Standard error's file takes the tool's messages: never the audio.
    const ToolRun error = render({input, "/dev/stderr", "-t", "au"});
    EXPECT_EQ(error.exitCode, 2);
    EXPECT_TRUE(contains(error.err, "is standard error's file")) << error.err;
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"in.wav", "log.raw"}));
}

// ---- 2. links, followed under the kernel's rules

TEST_F(RenderTargets, ALinkTheKernelWouldNotFollowIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
    if (readText("/proc/sys/fs/protected_symlinks").substr(0, 1) != "1") {
        GTEST_SKIP() << "fs.protected_symlinks is off here (a system setting no test may change)";
    }
    const fs::path input = makeInput(1000);
    // Another user's link in a sticky world-writable folder, to a file only root may write.
    const fs::path sticky = dir / "stk";
    fs::create_directory(sticky);
    fs::permissions(dir, fs::perms::all);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    writeFile(dir / "victim", "victim");
    fs::permissions(dir / "victim", fs::perms::owner_read | fs::perms::owner_write);
    for (const char* link : {"out.wav", "out.png"}) {
        fs::create_symlink(dir / "victim", sticky / link);
        ASSERT_EQ(lchown((sticky / link).c_str(), 65534, 65534), 0);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{input, sticky / "out.wav"},
          std::vector<std::string>{"--editor-png", sticky / "out.png", input, dir / "out.wav"}}) {
        const ToolRun run = render(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(contains(run.err, "Permission denied")) << run.err;
        EXPECT_EQ(readText(dir / "victim"), "victim");
        EXPECT_FALSE(hasHiddenFile(sticky));
    }
}

// ---- 4. the picture and the audio: compared by what they will be, written after every check

TEST_F(RenderTargets, ThePictureIsWrittenOnlyWhenTheWholeRunIsAllowed) {
    const fs::path input = makeInput(1000);
    fs::create_symlink("new.wav", dir / "dangling.png");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    writeAudio(dir / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, testSignal(3, 100));
    const Case cases[] = {
        {"the new OUTPUT by another spelling", {"--editor-png", "./new.wav", "in.wav", "new.wav"}, 2,
         "the picture needs a file of its own"},
        {"a dangling link to the new OUTPUT", {"--editor-png", "dangling.png", "in.wav", "new.wav"}, 2,
         "the picture needs a file of its own"},
        {"an unknown type", {"--editor-png", "old.png", "-t", "xyz", "in.wav", "new.wav"}, 2, "names no type"},
        {"three channels", {"--editor-png", "old.png", "three.wav", "new.wav"}, 1, "INPUT has 3 channels"},
        {"a missing folder", {"--editor-png", "old.png", "in.wav", "none/new.wav"}, 1, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "old.png", "previous");
        const ToolRun run = render(c.arguments, Streams().in(dir));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_EQ(readText(dir / "old.png"), "previous");
        EXPECT_FALSE(fs::exists(dir / "new.wav"));
        EXPECT_FALSE(hasHiddenFile(dir));
    }
}

// ---- 5. standard output that already holds bytes

TEST_F(RenderTargets, StandardOutputIsWrittenWhereItStands) {
    const fs::path input = makeInput(3000);
    const std::string earlier = "PRECIOUS\n";
    for (const char* type : {"au", "flac", "caf", "wav"}) {
        SCOPED_TRACE(type);
        // { echo PRECIOUS; pektchorus-render ... - ; } > file
        const int fd = open((dir / "file").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, earlier.data(), earlier.size()), static_cast<ssize_t>(earlier.size()));
        Streams after;
        after.outputDescriptor = fd;
        const ToolRun run = render({"-q", "--set", "Bypass=1", input, "-", "-t", type}, after);
        close(fd);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string written = readText(dir / "file");
        EXPECT_EQ(written.substr(0, earlier.size()), earlier);
        // The rest is what a render into a file of that type holds.
        writeFile(dir / (std::string("rest.") + type), written.substr(earlier.size()));
        const Audio rest = readAudio(dir / (std::string("rest.") + type));
        EXPECT_EQ(rest.info.frames, 3000);
        const fs::path reference = convert(input, type);
        EXPECT_EQ(differingSamples(rest.samples, readAudio(reference).samples), 0u);
    }
    // 1<>big.au: writing from the start would leave the old tail behind the render.
    const std::string big(100000, 'b');
    writeFile(dir / "big.au", big);
    const ToolRun over = render({"-q", input, "-", "-t", "au"}, Streams().writingFile(dir / "big.au", O_RDWR));
    EXPECT_EQ(over.exitCode, 2);
    EXPECT_TRUE(contains(over.err, "100000 bytes past where it stands")) << over.err;
    EXPECT_EQ(readText(dir / "big.au"), big);
}

// ---- 3. reads that fail, and inputs read to their real end

TEST_F(RenderTargets, AFailedReadIsAnErrorAndKeepsTheOldOutput) {
    const fs::path wav = makeInput(44100);
    for (const char* type : {"wav", "flac", "mp3", "ogg"}) {
        SCOPED_TRACE(type);
        const fs::path input = std::string(type) == "wav" ? wav : convert(wav, type);
        for (const bool quiet : {false, true}) {
            writeFile(dir / "out.au", "previous");
            Streams failing;
            // A sanitizer's runtime would otherwise insist on coming before the shim.
            failing.environment = {std::string("LD_PRELOAD=") + PEKTCHORUS_FAILING_READ,
                                   "ASAN_OPTIONS=verify_asan_link_order=0",
                                   "PEKT_FAILING_READ_FILE=" + input.string(),
                                   "PEKT_FAILING_READ_AT=" + std::to_string(fs::file_size(input) / 2)};
            std::vector<std::string> arguments{input, dir / "out.au"};
            if (quiet) arguments.insert(arguments.begin(), "-q");
            const ToolRun run = render(arguments, failing);
            EXPECT_EQ(run.exitCode, 1) << quiet;
            EXPECT_TRUE(contains(run.err, joined({"cannot read '", input.string(), "': Input/output error"})))
                << run.err;
            EXPECT_EQ(readText(dir / "out.au"), "previous");
            EXPECT_FALSE(hasHiddenFile(dir));
        }
    }
}

TEST_F(RenderTargets, MpegIsReadToItsRealEndOrRefused) {
    const fs::path wav = makeInput(44100);
    // Written into a pipe, MP3 has no length tag: two joined are read as one long stream.
    const ToolRun streamed = render({"-q", "--set", "Bypass=1", wav, "-t", "mp3", "-"}, Streams().pipedOut());
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    writeFile(dir / "one.mp3", streamed.out);
    ToolRun run = render({"-q", dir / "one.mp3", dir / "out.au"});
    const sf_count_t one = readAudio(dir / "out.au").info.frames;
    EXPECT_GE(one, 44100);
    writeFile(dir / "joined.mp3", streamed.out + streamed.out);
    run = render({"-q", dir / "joined.mp3", dir / "out.au"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out.au").info.frames, 2 * one);
    // Written to a file, it has one: the decoder stops at the first stream's length, so two
    // joined are refused before anything is written.
    const std::string tagged = readText(convert(wav, "mp3"));
    writeFile(dir / "joined.mp3", tagged + tagged);
    writeFile(dir / "out.au", "previous");
    run = render({"-q", dir / "joined.mp3", dir / "out.au"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "another stream of " + std::to_string(tagged.size()) + " bytes follows"))
        << run.err;
    EXPECT_EQ(readText(dir / "out.au"), "previous");
}

// ---- 6. temporary files

TEST_F(RenderTargets, TemporaryFilesAreNeverLeftAndNeverTakeAnotherFile) {
    const fs::path input = makeInput(2000);
    // An input named like a leftover of a killed render to the same OUTPUT.
    const fs::path leftoverNamed = dir / ".out.wav.pektchorus-render-abcdef";
    fs::copy_file(input, leftoverNamed);
    ToolRun run = render({"-q", leftoverNamed, dir / "out.wav"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(leftoverNamed));
    fs::remove(leftoverNamed);

    // A plug-in that ends the program in the middle of the render.
    writeFile(dir / "out.wav", "previous");
    Streams exiting;
    exiting.environment = {"PEKT_OTHER_PLUGIN_EXIT=1"};
    run = render({"--plugin", PEKTCHORUS_OTHER_PLUGIN, input, dir / "out.wav"}, exiting);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "the unfinished output was removed")) << run.err;
    EXPECT_EQ(readText(dir / "out.wav"), "previous");
    EXPECT_FALSE(hasHiddenFile(dir));

    // The output's folder renamed in the middle of the render: the render goes on in it, under
    // its new name, and leaves nothing behind.
    fs::create_directory(dir / "folder");
    const std::string inputBytes = readText(input);
    const pid_t moving = start({"-q", "-", dir / "folder/out.au"}, Streams().feeding(""));
    feed(inputBytes.substr(0, inputBytes.size() / 2));
    // Renamed once the render has begun writing there.
    for (int wait = 0; wait < 1000 && !hasHiddenFile(dir / "folder"); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(hasHiddenFile(dir / "folder"));
    fs::rename(dir / "folder", dir / "moved");
    feed(inputBytes.substr(inputBytes.size() / 2));
    const ToolRun moved = finish(moving);
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(readAudio(dir / "moved/out.au").info.frames, 2000);
    EXPECT_FALSE(hasHiddenFile(dir / "moved"));

    // Renders to one OUTPUT at once: no sweep takes another's fresh file.
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> started;
        for (int i = 0; i < 3; ++i) started.push_back(start({"-q", input, dir / "out.wav"}));
        for (const pid_t pid : started) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
    EXPECT_EQ(readAudio(dir / "out.wav").info.frames, 2000);
    EXPECT_FALSE(hasHiddenFile(dir));
}

// ---- 7. what the replaced file keeps, and replacements the folder forbids

TEST_F(RenderTargets, TheReplacedFileKeepsItsGroupAttributesAndAcl) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users and groups need root";
    const fs::path input = makeInput(1000);
    fs::permissions(dir, fs::perms::all);
    fs::permissions(input, fs::perms::all);
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const fs::path target = folder / "out.wav";
    writeFile(target, "previous");
    ASSERT_EQ(chown(target.c_str(), 65534, 4322), 0);
    ASSERT_EQ(chmod(target.c_str(), 0660), 0);
    const bool attributes = setxattr(target.c_str(), "user.take", "4", 1, 0) == 0;
    // An ACL giving user 4321 read access, its mask read: version 2, then tag, permissions, id.
    std::string acl("\x02\0\0\0", 4);
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&permissions), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    };
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, 4321);
    entry(0x04, 6, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    const bool acls = setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    Streams member;
    member.user = 65534;
    member.extraGroup = 4322;
    const ToolRun run = render({input, target}, member);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 0777, acls ? 0640u : 0660u);  // an ACL's group bits are its mask
    char value[256];
    if (attributes) {
        EXPECT_EQ(getxattr(target.c_str(), "user.take", value, sizeof value), 1);
    }
    if (acls) {
        const ssize_t size = getxattr(target.c_str(), "system.posix_acl_access", value, sizeof value);
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), acl);
    }

    // Not a member of the group: replaced, with a warning that says what was lost.
    ASSERT_EQ(chown(target.c_str(), 65534, 4322), 0);
    Streams outsider;
    outsider.user = 65534;
    const ToolRun lost = render({input, target}, outsider);
    EXPECT_EQ(lost.exitCode, 0) << lost.err;
    EXPECT_TRUE(contains(lost.err, "was replaced without its group 4322 (Operation not permitted)")) << lost.err;

    // Another user's file in a sticky folder: refused before rendering, as the rename would be.
    const fs::path sticky = dir / "stk";
    fs::create_directory(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    writeFile(sticky / "out.wav", "previous");
    fs::permissions(sticky / "out.wav", fs::perms::all);
    const ToolRun forbidden = render({input, sticky / "out.wav"}, outsider);
    EXPECT_EQ(forbidden.exitCode, 1);
    EXPECT_TRUE(contains(forbidden.err, "Operation not permitted (its folder is sticky")) << forbidden.err;
    EXPECT_EQ(readText(sticky / "out.wav"), "previous");
    EXPECT_FALSE(hasHiddenFile(sticky));
}

// ---- 8. hangs and crashes

TEST_F(RenderTargets, SlowPipesSocketsAndOtherPluginsNeitherHangNorCrash) {
    const fs::path input = makeInput(3000);
    const std::string flac = readText(convert(input, "flac"));
    // Fewer than four bytes, then a pause: the type is told once the rest comes.
    const pid_t pid = start({"-q", "-", dir / "out.au"}, Streams().feeding(""));
    feed(flac.substr(0, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    feed(flac.substr(2));
    const ToolRun slow = finish(pid);
    EXPECT_EQ(slow.exitCode, 0) << slow.err;
    EXPECT_EQ(readAudio(dir / "out.au").info.frames, 3000);

    // FLAC from a socket, as from a pipe.
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::thread writer([&] {
        feedInto(ends[1], flac);
        close(ends[1]);
    });
    Streams fromSocket;
    fromSocket.inputDescriptor = ends[0];
    const pid_t socketRun = start({"-q", "-", dir / "out.au"}, fromSocket);
    close(ends[0]);
    const ToolRun socket = finish(socketRun);
    writer.join();
    EXPECT_EQ(socket.exitCode, 0) << socket.err;
    EXPECT_EQ(readAudio(dir / "out.au").info.frames, 3000);

    // --info of a plug-in that would open the display for its editor's size, with none.
    Streams noDisplay;
    noDisplay.environment = {"DISPLAY="};
    const ToolRun info = render({"--plugin", PEKTCHORUS_OTHER_PLUGIN, "--info"}, noDisplay);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "editor      (its size is asked only with a display)")) << info.out;
}

// ---- 9. lengths judged by what can be read; messages

TEST_F(RenderTargets, LengthsAreJudgedByWhatCanBeRead) {
    makeInput(1000);
    // A header that claims a billion frames more than the file holds.
    std::string claiming = readText(dir / "in.wav");
    const std::size_t data = claiming.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t huge = 0xFFFFFF00u;
    std::memcpy(claiming.data() + data + 4, &huge, 4);
    writeFile(dir / "claiming.wav", claiming);
    for (const char* output : {"out.aiff", "out.voc", "out.wav"}) {
        SCOPED_TRACE(output);
        const ToolRun run = render({"claiming.wav", output}, Streams().in(dir));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(contains(run.err, "ended after 1000 of the")) << run.err;
        EXPECT_EQ(readAudio(dir / output).info.frames, 1000);
    }
    EXPECT_EQ(readText(dir / "out.wav").substr(0, 4), "RIFF");  // not RF64

    // WAV asked for into a pipe is named as asked, whatever the length would make of it.
    const ToolRun piped = render({"-", "-t", "wav", "-"},
                                 Streams().feeding(readText(dir / "in.wav")).pipedOut());
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_TRUE(contains(piped.err, "cannot write WAV to a pipe")) << piped.err;
}

// ---- float WAVs that every reader takes whole

TEST_F(RenderTargets, FloatWavsCarryTheFmtExtensionSize) {
    const fs::path input = makeInput(1000);
    ASSERT_EQ(render({"-q", "--set", "Bypass=1", input, dir / "out.wav"}).exitCode, 0);
    const std::string signalCommand =
        joined({PEKTCHORUS_TESTSIGNAL, " --seconds 0.1 ", (dir / "signal.wav").string()});
    ASSERT_EQ(std::system(signalCommand.c_str()), 0);
    for (const char* name : {"out.wav", "signal.wav"}) {
        SCOPED_TRACE(name);
        const std::string header = readText(dir / name).substr(0, 96);
        // fmt of 18 bytes: IEEE float, then an extension size of 0.
        EXPECT_EQ(header.substr(12, 8), std::string("fmt \x12\0\0\0", 8));
        EXPECT_EQ(header.substr(20, 2), std::string("\x03\0", 2));
        EXPECT_EQ(header.substr(36, 2), std::string("\0\0", 2));
        EXPECT_EQ(readAudio(dir / name).info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        if (std::system("command -v soxi >/dev/null") == 0) {
            const std::string command = joined({"soxi ", (dir / name).string(), " 2>&1 >/dev/null"});
            FILE* soxi = popen(command.c_str(), "r");
            ASSERT_NE(soxi, nullptr);
            char said[512] = {};
            const std::size_t got = std::fread(said, 1, sizeof said - 1, soxi);
            pclose(soxi);
            EXPECT_EQ(std::string(said, got), "");
        }
    }
    EXPECT_EQ(differingSamples(readAudio(dir / "out.wav").samples, readAudio(input).samples), 0u);
}

}  // namespace
