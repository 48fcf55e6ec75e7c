// What pektchorus-render writes to and how it ends: an existing file, symbolic links, FIFOs,
// sockets and device nodes (made in a temporary folder, never a real one), standard input and
// output, and stop signals in the middle of a render.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include "tests/support/render_tool_fixture.h"

namespace {

using namespace render_tool;

// Bypassed renders must give back the input's samples, wherever they were written.
void expectSameSamples(const fs::path& written, const fs::path& input) {
    const Audio out = readAudio(written), in = readAudio(input);
    ASSERT_EQ(out.info.frames, in.info.frames) << written;
    EXPECT_EQ(differingSamples(out.samples, in.samples), 0u) << written;
}

TEST_F(RenderTool, ExistingFilesKeepTheirModeAndOwnerAndLinksStayLinks) {
    const fs::path input = makeInput(1000);
    fs::create_directory(dir / "store");
    std::ofstream(dir / "private.wav") << "previous";
    fs::permissions(dir / "private.wav", fs::perms::owner_read | fs::perms::owner_write);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((dir / "private.wav").c_str(), 4321, 4322), 0);
    }
    std::ofstream(dir / "store/target.wav") << "previous";
    fs::create_symlink("store/target.wav", dir / "link.wav");
    fs::create_symlink("link.wav", dir / "link-to-link.wav");
    fs::create_symlink(dir / "store/new.wav", dir / "dangling.wav");

    struct Case {
        const char* output;
        const char* written;  // the file that holds the render afterwards
    };
    const Case cases[] = {
        {"private.wav", "private.wav"},
        {"link.wav", "store/target.wav"},
        {"link-to-link.wav", "store/target.wav"},
        {"dangling.wav", "store/new.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const ToolRun run = render({"--set", "Bypass=1", input, dir / c.output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectSameSamples(dir / c.written, input);
        EXPECT_FALSE(hasHiddenFile(dir));
        EXPECT_FALSE(hasHiddenFile(dir / "store"));
    }
    struct stat status {};
    ASSERT_EQ(stat((dir / "private.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4322u);
    }
    EXPECT_EQ(fs::read_symlink(dir / "link.wav"), "store/target.wav");
    EXPECT_EQ(fs::read_symlink(dir / "link-to-link.wav"), "link.wav");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.wav"));

    // A writable file in a folder it may not add to (root may add anywhere): explained.
    if (!root) {
        fs::permissions(dir / "store", fs::perms::owner_read | fs::perms::owner_exec);
        const ToolRun run = render({input, dir / "store/target.wav"});
        fs::permissions(dir / "store", fs::perms::owner_all);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("cannot create a file in its folder"), std::string::npos) << run.err;
    }
}

TEST_F(RenderTool, FifosAndSocketsAreNeverReplaced) {
    const fs::path input = makeInput(3000);
    ASSERT_EQ(mkfifo((dir / "stream.au").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "stream.wav").c_str(), 0644), 0);

    // A type that streams goes through the FIFO to its reader.
    std::string received;
    std::thread reader([&] { received = readText(dir / "stream.au"); });
    const ToolRun streamed = render({"--set", "Bypass=1", input, dir / "stream.au"});
    reader.join();
    EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
    std::ofstream(streams / "received.au", std::ios::binary) << received;
    expectSameSamples(streams / "received.au", input);

    // One whose header needs seeking is refused before the FIFO is opened, so nothing waits.
    const ToolRun refused = render({input, dir / "stream.wav"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("cannot write WAV into the FIFO"), std::string::npos) << refused.err;

    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.wav").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const ToolRun toSocket = render({input, socketPath});
    close(socketFd);
    EXPECT_EQ(toSocket.exitCode, 1);
    EXPECT_NE(toSocket.err.find("it is a socket"), std::string::npos) << toSocket.err;

    EXPECT_TRUE(fs::is_fifo(dir / "stream.au"));
    EXPECT_TRUE(fs::is_fifo(dir / "stream.wav"));
    EXPECT_TRUE(fs::is_socket(dir / "socket.wav"));
    EXPECT_FALSE(hasHiddenFile(dir));
}

TEST_F(RenderTool, DeviceNodesAreWrittenToNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    const fs::path input = makeInput(3000);
    // Private nodes of the null and full devices, in the test's own folder.
    struct Case {
        const char* name;
        unsigned minor;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"null.wav", 3, 0, ""},
        {"full.wav", 7, 1, "full.wav': No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path node = dir / c.name;
        ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)), 0);
        const ToolRun run = render({input, node});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        struct stat status {};
        ASSERT_EQ(lstat(node.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, c.minor));
        EXPECT_FALSE(hasHiddenFile(dir));
    }
}

TEST_F(RenderTool, DashIsStandardInputAndOutput) {
    const fs::path input = makeInput(3000);
    const std::string inputBytes = readText(input);
    std::ofstream(dir / "-") << "not audio";
    const std::vector<std::string> bypass = {"--set", "Bypass=1"};
    const auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> arguments = bypass;
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    };

    // Standard input, also where a file named "-" sits in the working folder.
    ToolRun run = render(with({"-", "out.wav"}), Streams().feeding(inputBytes).in(dir));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // a pipe's length is unknown: no warning of a short input
    expectSameSamples(dir / "out.wav", input);

    // That file is reached as ./-
    run = render(with({"./-", "out.wav"}), Streams().in(dir));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot read './-' as audio"), std::string::npos) << run.err;

    // Standard output into a pipe, in a type that streams.
    run = render(with({"-t", "au", input, "-"}), Streams().pipedOut());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ofstream(streams / "piped.au", std::ios::binary) << run.out;
    expectSameSamples(streams / "piped.au", input);

    // WAV cannot go into a pipe: said so.
    run = render(with({input, "-"}), Streams().pipedOut());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot write WAV to a pipe"), std::string::npos) << run.err;

    // Standard output into a file takes the input's type, WAV.
    run = render(with({input, "-"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ofstream(streams / "stdout.wav", std::ios::binary) << run.out;
    expectSameSamples(streams / "stdout.wav", input);

    // From a pipe to a pipe.
    run = render(with({"-", "-t", "flac", "-"}), Streams().feeding(inputBytes).pipedOut());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ofstream(streams / "piped.flac", std::ios::binary) << run.out;
    EXPECT_EQ(readAudio(streams / "piped.flac").info.frames, 3000);
}

// Every signal whose default action would end the program, not only the usual stop keys: a
// SIGPIPE or SIGUSR1 from kill, SIGXCPU from a processor-time limit ...
TEST_F(RenderTool, StopSignalsRemoveTheUnfinishedFileAndKeepTheOldOne) {
    const fs::path input = makeInput(200000);
    const std::string inputBytes = readText(input);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        std::ofstream(dir / "out.wav") << "previous";
        // Standard input fed in part: the render waits for more with its output file open.
        const pid_t pid = start({"-", dir / "out.wav"}, Streams().feeding(""));
        feed(inputBytes.substr(0, 100000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!hasHiddenFile(dir) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(hasHiddenFile(dir)) << "the render never started";
        kill(pid, signal);
        const ToolRun run = finish(pid);
        EXPECT_EQ(run.exitCode, 128 + signal);
        EXPECT_EQ(readText(dir / "out.wav"), "previous");
        if (signal == SIGKILL) {
            // Nothing runs on SIGKILL: the file says whose it is, and the next render removes it.
            std::string left;
            for (const std::string& name : filesInDir()) {
                if (name.starts_with(".")) left = name;
            }
            EXPECT_TRUE(left.starts_with(".out.wav.pektchorus-render-")) << left;
            ASSERT_EQ(render({input, dir / "out.wav"}).exitCode, 0);
        } else {
            EXPECT_NE(run.err.find("stopped by SIG"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("; the unfinished output was removed"), std::string::npos);
        }
        EXPECT_EQ(filesInDir(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

}  // namespace
