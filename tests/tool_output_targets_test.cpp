// The decision of what OUTPUT and the picture are, row by row, on facts made up for each row:
// no file is touched, so rows that need root, a kernel setting or a deleted file are tried
// here as easily as any.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>

#include <cerrno>
#include <string>

#include "tools/float_wav_header.h"
#include "tools/mpeg_stream_end.h"
#include "tools/output_targets.h"
#include "tools/tool_error.h"

namespace {

using Kind = Target::Kind;

struct stat fileStatus(mode_t type, ino_t inode, off_t size = 0, uid_t owner = 0) {
    struct stat status {};
    status.st_dev = 1;
    status.st_ino = inode;
    status.st_mode = type | 0644;
    status.st_size = size;
    status.st_uid = owner;
    return status;
}

// A name the kernel found, reached by the same name through any links.
NameFacts existing(mode_t type, ino_t inode, const std::string& path = "folder/out.wav") {
    NameFacts facts;
    facts.found = fileStatus(type, inode);
    facts.finalPath = path;
    facts.finalExists = true;
    facts.finalStatus = facts.found;
    facts.folderFound = true;
    facts.folder = fileStatus(S_IFDIR, 100);
    return facts;
}

NameFacts newName(const std::string& path = "folder/new.wav", ino_t folder = 100) {
    NameFacts facts;
    facts.lookupError = ENOENT;
    facts.finalPath = path;
    facts.folderFound = true;
    facts.folder = fileStatus(S_IFDIR, folder);
    return facts;
}

StreamFacts stream(mode_t type, ino_t inode, off_t size = 0, off_t offset = 0, int flags = O_WRONLY) {
    StreamFacts facts;
    facts.open = true;
    facts.status = fileStatus(type, inode, size);
    facts.flags = flags;
    facts.offset = offset;
    return facts;
}

// Standard output a fresh file (>), standard error a terminal-less file, the input a file.
TargetFacts ordinary() {
    TargetFacts facts;
    facts.standardOutput = stream(S_IFREG, 10);
    facts.standardError = stream(S_IFREG, 20);
    facts.input = fileStatus(S_IFREG, 30);
    facts.user = 1000;
    return facts;
}

struct Row {
    const char* what;
    std::string output;   // "-" or a name, whose facts follow
    std::string picture;  // empty: none
    TargetFacts facts;
    Kind audio;           // the decision, when it is allowed ...
    Kind picture_ = Kind::None;
    int exitCode = 0;     // ... else the exit status and a part of the message
    const char* message = "";
};

TargetFacts with(TargetFacts facts, std::optional<NameFacts> output,
                 std::optional<NameFacts> picture = std::nullopt) {
    facts.output = std::move(output);
    facts.picture = std::move(picture);
    return facts;
}

TEST(OutputTargets, DecisionTable) {
    TargetFacts appending = ordinary();
    appending.standardOutput = stream(S_IFREG, 10, 1000000, 1000000, O_WRONLY | O_APPEND);
    TargetFacts piped = ordinary();
    piped.standardOutput = stream(S_IFIFO, 11);
    TargetFacts afterText = ordinary();  // { echo PRECIOUS; pektchorus-render ... - ; } > f
    afterText.standardOutput = stream(S_IFREG, 10, 9, 9);
    TargetFacts overwriting = ordinary();  // 1<>big.au
    overwriting.standardOutput = stream(S_IFREG, 10, 5000, 0, O_RDWR);
    TargetFacts terminal = ordinary();
    terminal.standardOutput = stream(S_IFCHR, 12);
    terminal.standardOutput.terminal = true;

    TargetFacts nullError = ordinary();  // 2>/dev/null
    nullError.standardError = stream(S_IFCHR, 21);
    TargetFacts terminalError = ordinary();
    terminalError.standardError = stream(S_IFCHR, 22);
    terminalError.standardError.terminal = true;

    NameFacts deleted = existing(S_IFREG, 40, "/proc/self/fd/5");  // a link to a deleted file
    deleted.finalExists = false;
    deleted.finalError = 0;
    NameFacts protectedLink = newName();  // fs.protected_symlinks refuses following it
    protectedLink.lookupError = EACCES;
    NameFacts readOnly = existing(S_IFREG, 41);
    readOnly.writeError = EACCES;
    NameFacts inSticky = existing(S_IFREG, 42);
    inSticky.found.st_uid = inSticky.finalStatus.st_uid = 2000;
    inSticky.folder.st_mode = S_IFDIR | S_ISVTX | 0777;
    NameFacts ownInSticky = inSticky;
    ownInSticky.found.st_uid = ownInSticky.finalStatus.st_uid = 1000;
    TargetFacts asRoot = with(ordinary(), inSticky);
    asRoot.user = 0;
    NameFacts noFolder = newName();
    noFolder.folderFound = false;

    const Row rows[] = {
        // standard output, by any name
        {"-: a file", "-", "", ordinary(), Kind::StandardOutput},
        {"/dev/stdout: its file", "/dev/stdout", "", with(ordinary(), existing(S_IFREG, 10)), Kind::StandardOutput},
        {"its file by its own name", "log.raw", "", with(appending, existing(S_IFREG, 10)), Kind::StandardOutput},
        {"/dev/stdout: a pipe", "/dev/stdout", "", with(piped, existing(S_IFIFO, 11)), Kind::StandardOutput},
        {"/dev/stdout: a deleted file", "/dev/stdout", "",
         with(ordinary(), [] { NameFacts f = existing(S_IFREG, 10); f.finalExists = false; return f; }()),
         Kind::StandardOutput},
        {"standard error's file", "/dev/stderr", "", with(ordinary(), existing(S_IFREG, 20)), Kind::None, Kind::None,
         2, "is standard error's file"},
        {"the null device, standard error's too", "/dev/null", "", with(nullError, existing(S_IFCHR, 21)),
         Kind::Device},
        {"standard error's terminal", "/dev/stderr", "", with(terminalError, existing(S_IFCHR, 22)), Kind::None,
         Kind::None, 2, "is standard error's file"},
        {"-: written after earlier bytes", "-", "", afterText, Kind::StandardOutput},
        {"-: bytes past where it stands", "-", "", overwriting, Kind::None, Kind::None, 2,
         "is a file with 5000 bytes past where it stands"},
        {"-: appending", "-", "", appending, Kind::StandardOutput},
        {"-: a terminal", "-", "", terminal, Kind::None, Kind::None, 2, "is a terminal"},
        // names
        {"new", "new.wav", "", with(ordinary(), newName()), Kind::NewFile},
        {"new, no folder", "none/new.wav", "", with(ordinary(), noFolder), Kind::None, Kind::None, 1,
         "No such file or directory"},
        {"regular", "out.wav", "", with(ordinary(), existing(S_IFREG, 43)), Kind::RegularFile},
        {"FIFO", "fifo", "", with(ordinary(), existing(S_IFIFO, 44)), Kind::Fifo},
        {"device", "null", "", with(ordinary(), existing(S_IFCHR, 45)), Kind::Device},
        {"folder", "dir", "", with(ordinary(), existing(S_IFDIR, 46)), Kind::None, Kind::None, 1, "it is a folder"},
        {"socket", "sock", "", with(ordinary(), existing(S_IFSOCK, 47)), Kind::None, Kind::None, 1, "it is a socket"},
        {"link the kernel refuses to follow", "stk/out.wav", "", with(ordinary(), protectedLink), Kind::None,
         Kind::None, 1, "Permission denied"},
        {"read-only file", "out.wav", "", with(ordinary(), readOnly), Kind::None, Kind::None, 1, "Permission denied"},
        {"link to a deleted file", "/proc/self/fd/5", "", with(ordinary(), deleted), Kind::None, Kind::None, 1,
         "cannot be replaced"},
        {"another user's file in a sticky folder", "out.wav", "", with(ordinary(), inSticky), Kind::None,
         Kind::None, 1, "Operation not permitted"},
        {"own file in a sticky folder", "out.wav", "", with(ordinary(), ownInSticky), Kind::RegularFile},
        {"root in a sticky folder", "out.wav", "", asRoot, Kind::RegularFile},
        // the input and the picture
        {"OUTPUT is the input", "in.wav", "", with(ordinary(), existing(S_IFREG, 30)), Kind::None, Kind::None, 2,
         "is the input file"},
        {"picture is the input", "out.wav", "in.wav",
         with(ordinary(), existing(S_IFREG, 43), existing(S_IFREG, 30)), Kind::None, Kind::None, 2,
         "is the input file"},
        {"picture the same new name", "new.wav", "./new.wav", with(ordinary(), newName(), newName()), Kind::None,
         Kind::None, 2, "the picture needs a file of its own"},
        {"picture standard output's file, audio -", "-", "/dev/stdout",
         with(ordinary(), std::nullopt, existing(S_IFREG, 10)), Kind::None, Kind::None, 2,
         "the picture needs a file of its own"},
        {"picture and audio new in two folders", "new.wav", "new.wav",
         with(ordinary(), newName(), newName("other/new.wav", 101)), Kind::NewFile, Kind::NewFile},
        {"picture into standard output", "out.wav", "/dev/stdout",
         with(piped, existing(S_IFREG, 43), existing(S_IFIFO, 11)), Kind::RegularFile, Kind::StandardOutput},
        {"both the null device", "/dev/null", "/dev/null",
         with(ordinary(), existing(S_IFCHR, 45), existing(S_IFCHR, 45)), Kind::Device, Kind::Device},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string input = "in.wav";
        if (row.exitCode != 0) {
            try {
                decideTargets(input, row.output, row.picture, row.facts);
                ADD_FAILURE() << "allowed";
            } catch (const ToolError& error) {
                EXPECT_EQ(error.exitCode(), row.exitCode);
                EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
            }
            continue;
        }
        const Targets targets = decideTargets(input, row.output, row.picture, row.facts);
        EXPECT_EQ(targets.audio.kind, row.audio);
        EXPECT_EQ(targets.picture.kind, row.picture_);
        EXPECT_TRUE(targets.inputKnown);
    }

    // Where standard output is written from, and what it is.
    EXPECT_EQ(decideTargets("in.wav", "-", "", afterText).audio.offset, 9);
    EXPECT_TRUE(decideTargets("in.wav", "-", "", appending).audio.appends);
    EXPECT_TRUE(decideTargets("in.wav", "/dev/stdout", "", with(piped, existing(S_IFIFO, 11))).audio.pipe);
}

TEST(OutputTargets, WhatEachTargetTakesOnceTheFormatIsKnown) {
    TargetFacts appending = ordinary();
    appending.standardOutput = stream(S_IFREG, 10, 100, 100, O_WRONLY | O_APPEND);
    TargetFacts piped = ordinary();
    piped.standardOutput = stream(S_IFIFO, 11);
    const Target appended = decideTargets("in.wav", "-", "", appending).audio;
    const Target pipe = decideTargets("in.wav", "-", "", piped).audio;
    const Target fifo = decideTargets("in.wav", "f", "", with(ordinary(), existing(S_IFIFO, 44))).audio;
    const Target file = decideTargets("in.wav", "f", "", with(ordinary(), existing(S_IFREG, 43))).audio;
    struct Case {
        const char* what;
        const Target& target;
        int format;
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"raw appended", appended, SF_FORMAT_RAW | SF_FORMAT_FLOAT, ""},
        {"AU appended", appended, SF_FORMAT_AU | SF_FORMAT_FLOAT, "appends to a file (>>)"},
        {"AU into a pipe", pipe, SF_FORMAT_AU | SF_FORMAT_FLOAT, ""},
        // The type asked for is named, not the RF64 a WAV of unknown length would become.
        {"WAV into a pipe", pipe, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "cannot write WAV to a pipe"},
        {"WAV into a FIFO", fifo, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "cannot write WAV into the FIFO"},
        {"WAV into a file", file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.refusal == '\0') {
            EXPECT_NO_THROW(checkTargetTakes(c.target, c.format));
            continue;
        }
        try {
            checkTargetTakes(c.target, c.format);
            ADD_FAILURE() << "taken";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }
}

// The fmt chunk gets its extension-size field from the padding's bytes: the data stays where it
// was, and any other header is left alone.
TEST(FloatWavHeader, GrowsTheFmtChunkIntoThePadding) {
    std::string header("RIFF\x70\x03\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0", 24);
    header += std::string("\x44\xac\0\0\x20\x62\x05\0\x08\0\x20\0", 12);
    header += std::string("fact\x04\0\0\0\x64\0\0\0", 12);
    header += std::string("PAD \x18\0\0\0", 8) + std::string(24, '\0');
    header += std::string("data\x20\x03\0\0", 8) + std::string(16, '\x7f');
    std::string fixed = header;
    ASSERT_TRUE(completeFloatWavHeaderBytes(fixed));
    EXPECT_EQ(fixed.size(), header.size());
    EXPECT_EQ(fixed.substr(16, 4), std::string("\x12\0\0\0", 4));
    EXPECT_EQ(fixed.substr(36, 2), std::string("\0\0", 2));  // no extension
    EXPECT_EQ(fixed.substr(38, 12), header.substr(36, 12));  // fact, moved
    EXPECT_EQ(fixed.substr(50, 8), std::string("PAD \x16\0\0\0", 8));
    EXPECT_EQ(fixed.substr(80), header.substr(80));  // data where it was

    for (const std::size_t at : {20u /* integer PCM */, 36u /* no fact */, 48u /* no padding */}) {
        std::string other = header;
        other[at] = 'x';
        EXPECT_FALSE(completeFloatWavHeaderBytes(other)) << at;
        EXPECT_EQ(other[at], 'x');
    }
}

TEST(MpegStreamEnd, ReadsTheByteCountOfTheLengthTag) {
    std::string frame("\xff\xfb\x90\x64", 4);
    frame += std::string(32, '\0');
    frame += "Xing";
    frame += std::string("\0\0\0\x03", 4);   // frames and bytes
    frame += std::string("\0\0\x01\0", 4);   // 256 frames
    frame += std::string("\0\x01\0\0", 4);   // 65536 bytes
    frame += std::string(64, '\0');
    EXPECT_EQ(taggedStreamEnd(frame), 65536);
    // An ID3v2 tag of 0x201 bytes (synchsafe 4, 1) comes first.
    EXPECT_EQ(taggedStreamEnd(std::string("ID3\x04\0\0\0\0\x04\x01", 10) + std::string(0x201, '\0') + frame),
              10 + 0x201 + 65536);
    std::string untagged = frame;
    untagged.replace(36, 4, "abcd");
    EXPECT_FALSE(taggedStreamEnd(untagged));
    EXPECT_TRUE(startsAnotherStream("ID3\x04"));
    EXPECT_TRUE(startsAnotherStream(frame.substr(0, 4)));
    EXPECT_FALSE(startsAnotherStream("TAG "));  // an ID3v1 tag ends a stream
}

}  // namespace
