// The render tool's parts that need no plug-in: its command line, the choice of the output's
// format and the progress line.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/output_format.h"
#include "tools/progress_bar.h"
#include "tools/render_options.h"
#include "tools/tool_error.h"

TEST(RenderOptions, AcceptsEveryFormOfTheCommandLine) {
    RenderOptions o = parseRenderArguments({"--plugin", "p.so", "--program=3", "--set", "mix=0.6",
                                            "--set=7=1", "--block=64", "in.wav", "out.flac"});
    EXPECT_EQ(o.pluginPath, "p.so");
    EXPECT_EQ(o.program, 3);
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0].key, "mix");
    EXPECT_EQ(o.settings[0].value, 0.6f);
    EXPECT_EQ(o.settings[1].key, "7");
    EXPECT_EQ(o.settings[1].value, 1.0f);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.flac");
    EXPECT_FALSE(o.info);

    o = parseRenderArguments({"--info"});
    EXPECT_TRUE(o.info);
    EXPECT_FALSE(o.renders());
    EXPECT_EQ(o.blockSize, 512);

    // After "--" a file name may start with a dash; the edges of 0..1 are values like any other.
    o = parseRenderArguments({"--set", "Depth=0", "--set", "Mix=1", "--", "-in.wav", "-out.wav"});
    EXPECT_EQ(o.input, "-in.wav");
    EXPECT_EQ(o.output, "-out.wav");
    EXPECT_EQ(o.settings[0].value, 0.0f);
    EXPECT_EQ(o.settings[1].value, 1.0f);

    EXPECT_TRUE(parseRenderArguments({"--help"}).help);
    EXPECT_TRUE(parseRenderArguments({"--version"}).version);

    // Output sample format, type, tail and quiet, in their long and short spellings; "-" is a
    // file operand, and "+0.5" a number like any other.
    o = parseRenderArguments({"-b", "16", "--encoding=signed", "-tFLAC", "--tail", "2.5", "-q",
                              "--set", "Mix=+0.5", "-", "-"});
    EXPECT_EQ(o.bits, 16);
    EXPECT_EQ(o.encoding, SampleEncoding::Signed);
    EXPECT_EQ(o.type, "flac");
    EXPECT_EQ(o.tailSeconds, 2.5);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.settings[0].value, 0.5f);
    EXPECT_EQ(o.input, "-");
    EXPECT_EQ(o.output, "-");
    o = parseRenderArguments({"-b16", "-e", "unsigned", "--type=.au", "--bits=8", "a", "b"});
    EXPECT_EQ(o.bits, 8);  // the last one given counts
    EXPECT_EQ(parseRenderArguments({"--editor-png", "e.png"}).uiScale, 0.0);
    EXPECT_EQ(parseRenderArguments({"--editor-png", "e.png", "--ui-scale", "1.5"}).uiScale, 1.5);
    EXPECT_EQ(o.encoding, SampleEncoding::Unsigned);
    EXPECT_EQ(o.type, "au");
    EXPECT_EQ(parseRenderArguments({"-e", "float", "--set", "Mix=1e-400", "a", "b"}).encoding,
              SampleEncoding::Float);
}

TEST(RenderOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{}, "missing INPUT and OUTPUT"},
        {{"in.wav"}, "missing OUTPUT"},
        {{"a", "b", "c"}, "too many file names"},
        {{"--set", "Mix=1.0001", "a", "b"}, "outside 0..1"},
        {{"--set", "Mix=-0", "a", "b"}, ""},  // accepted: -0 is inside 0..1
        {{"--set", "Mix=inf", "a", "b"}, "not a number"},
        {{"--set", "Mix=0.5x", "a", "b"}, "not a number"},
        {{"--set", "Mix=", "a", "b"}, "not a number"},
        {{"--set", "=0.5", "a", "b"}, "NAME=VALUE"},
        {{"--program", "two", "a", "b"}, "whole number"},
        {{"--block", "65537", "a", "b"}, "--block must be"},
        {{"--block", "-1", "a", "b"}, "--block must be"},
        {{"--plugin"}, "--plugin needs a value"},
        {{"-x", "a", "b"}, "unknown option '-x'"},
        {{"--set", "Mix=1e309", "a", "b"}, "outside 0..1"},  // too large is no "not a number"
        {{"--set", "Mix=-1e309", "a", "b"}, "outside 0..1"},
        {{"--set", "Mix=++0.5", "a", "b"}, "not a number"},
        {{"--set", "Mix=0x1", "a", "b"}, "not a number"},
        {{"--help=foo"}, "--help takes no value"},
        {{"--info=yes"}, "--info takes no value"},
        {{"--quiet=1", "a", "b"}, "--quiet takes no value"},
        {{"-b", "12", "a", "b"}, "--bits must be 8, 16, 24 or 32"},
        {{"-e", "ulaw", "a", "b"}, "--encoding must be signed, unsigned or float"},
        {{"-e", "float", "-b", "16", "a", "b"}, "does not go with --encoding float"},
        {{"-e", "unsigned", "-b", "16", "a", "b"}, "does not go with --encoding unsigned"},
        {{"-t", "", "a", "b"}, "--type needs a file type"},
        {{"--tail", "-1", "a", "b"}, "--tail needs seconds"},
        {{"--tail", "nan", "a", "b"}, "--tail needs seconds"},
        {{"--tail", "86401", "a", "b"}, "--tail needs seconds"},
        {{"--editor-png", "e.png", "--ui-scale", "0"}, "--ui-scale needs a scale"},
        {{"--editor-png", "e.png", "--ui-scale", "two"}, "--ui-scale needs a scale"},
        {{"--editor-png", "e.png", "--ui-scale", "100"}, ""},  // rounds to the nearest, as 10 does
        {{"", "out.wav"}, "INPUT is an empty name"},
        {{"in.wav", ""}, "OUTPUT is an empty name"},
        {{"-b"}, "--bits needs a value"},
        {{"--info", "in.wav", "-"}, "OUTPUT '-' takes for audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        if (*c.message == '\0') {
            EXPECT_NO_THROW(parseRenderArguments(c.arguments));
            continue;
        }
        try {
            parseRenderArguments(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(error.exitCode(), kExitUsage);
        }
    }
}

TEST(OutputFormat, FollowsTheOutputNameThenTheInputAndPrefersFloat) {
    struct Case {
        int input;
        const char* output;
        int expected;
    };
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "out.WAV", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(chooseOutputFormat(c.input, 2, 44100, c.output), c.expected);
    }
}

// An extension names exactly the type written; --type, --bits and --encoding choose the rest.
TEST(OutputFormat, NamesExactlyWhatIsWrittenOrRefuses) {
    constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    struct Case {
        const char* output;
        SampleFormatRequest request;
        int sampleRate;
        int expected;          // 0: refused
        const char* message;  // part of the refusal
    };
    const Case cases[] = {
        {"out.opus", {}, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS, ""},
        {"out.opus", {}, 44100, 0, "cannot write 2 channels at 44100 Hz as '.opus'"},
        {"out.snd", {}, 44100, SF_FORMAT_AU | SF_FORMAT_FLOAT, ""},
        {"out.ircam", {}, 44100, SF_FORMAT_IRCAM | SF_FORMAT_FLOAT, ""},
        {"out.sph", {}, 44100, SF_FORMAT_NIST | SF_FORMAT_PCM_16, ""},
        {"out.nist", {}, 44100, SF_FORMAT_NIST | SF_FORMAT_PCM_16, ""},
        {"out.unknown", {}, 44100, 0, "'.unknown' names no type this tool writes"},
        {"out.2", {}, 44100, 0, "extensions that work: wav, "},
        // Types that hold one channel only, or that libsndfile cannot write through a file
        // descriptor, are never swapped for a float WAV.
        {"out.htk", {}, 44100, 0, "as '.htk' (HTK)"},
        {"out.xi", {}, 44100, 0, "as '.xi'"},
        {"out.sds", {}, 44100, 0, "as '.sds'"},
        {"out.wve", {}, 44100, 0, "as '.wve'"},
        {"out.iff", {}, 44100, 0, "as '.iff'"},
        {"out.svx", {}, 44100, 0, "as '.svx'"},
        {"out.sd2", {}, 44100, 0, "'.sd2' names no type"},
        {"out.mp2", {}, 44100, 0, "as '.mp2'"},
        // --type wins over the name; without either the input's type stays.
        {"out.wav", {"flac"}, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ""},
        {"-", {"au"}, 44100, SF_FORMAT_AU | SF_FORMAT_FLOAT, ""},
        {"-", {}, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ""},
        {"out.wav", {"xyz"}, 44100, 0, "'.xyz' names no type"},
        // Sample formats asked for.
        {"out.wav", {"", 16}, 44100, wav16, ""},
        {"out.wav", {"", 8}, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, ""},
        {"out.aiff", {"", 8}, 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, ""},
        {"out.wav", {"", 32}, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_32, ""},
        {"out.wav", {"", 0, SampleEncoding::Signed}, 44100, wav16, ""},  // the input's bits
        {"out.flac", {"", 0, SampleEncoding::Float}, 44100, 0, "(FLAC) cannot hold float samples"},
        {"out.flac", {"", 32}, 44100, 0, "cannot hold 32-bit samples"},
        {"out.flac", {"", 24, SampleEncoding::Signed}, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ""},
        {"out.wav", {"", 0, SampleEncoding::Unsigned}, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, ""},
        {"out.ogg", {"", 16}, 44100, 0, "--bits and --encoding do not apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " type '" + c.request.type + "' bits " +
                     std::to_string(c.request.bits));
        if (c.expected != 0) {
            EXPECT_EQ(chooseOutputFormat(wav16, 2, c.sampleRate, c.output, c.request), c.expected);
            continue;
        }
        try {
            chooseOutputFormat(wav16, 2, c.sampleRate, c.output, c.request);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(OutputFormat, KnowsWhichTypesStreamAndWhereSamplesClip) {
    EXPECT_FALSE(formatStreams(SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    EXPECT_FALSE(formatStreams(SF_FORMAT_AIFF | SF_FORMAT_PCM_16));
    EXPECT_TRUE(formatStreams(SF_FORMAT_AU | SF_FORMAT_FLOAT));
    EXPECT_TRUE(formatStreams(SF_FORMAT_FLAC | SF_FORMAT_PCM_16));

    EXPECT_EQ(clipLimitOfFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT), 0.0f);
    EXPECT_EQ(clipLimitOfFormat(SF_FORMAT_OGG | SF_FORMAT_VORBIS), 0.0f);
    EXPECT_EQ(clipLimitOfFormat(SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 32767.0f / 32768.0f);
    EXPECT_EQ(clipLimitOfFormat(SF_FORMAT_WAV | SF_FORMAT_PCM_U8), 127.0f / 128.0f);
}

// The table says which types stream; libsndfile decides. Every type written at 48 kHz is tried
// into a real pipe, which refuses a type whose header is completed by seeking back.
TEST(OutputFormat, TheStreamingColumnIsWhatLibsndfileDoes) {
    std::string list = writableExtensions(2, 48000) + ", ";
    for (std::size_t end; (end = list.find(", ")) != std::string::npos; list.erase(0, end + 2)) {
        const std::string extension = list.substr(0, end);
        SCOPED_TRACE(extension);
        const int format = chooseOutputFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, "out." + extension);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        SF_INFO info{};
        info.format = format;
        info.channels = 2;
        info.samplerate = 48000;
        // The header is a few bytes; the pipe holds them while its read end stays open.
        SNDFILE* file = sf_open_fd(ends[1], SFM_WRITE, &info, SF_FALSE);
        if (file) sf_close(file);
        close(ends[0]);
        close(ends[1]);
        EXPECT_EQ(formatStreams(format), file != nullptr);
    }
}

TEST(ProgressBar, LineFitsTheTerminalAndShowsTheShareDone) {
    const std::string line = formatProgressLine(0.5, 1.5, 3.0, 79);
    EXPECT_LE(line.size(), 79u);
    EXPECT_NE(line.find("50%  1.5 s of 3.0 s"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '#'),
              std::count(line.begin(), line.end(), '.') - 2);
    EXPECT_LE(formatProgressLine(1.0, 3.0, 3.0, 12).size(), 12u);
}

// What a type's header can describe decides before the render: WAV grows into RF64, other
// types are refused when the length is known and watched while writing when it is not.
TEST(OutputFormat, LengthBeyondTheHeaderBecomesRf64OrIsRefused) {
    constexpr int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    constexpr int aiffFloat = SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    // 4 GiB of stereo float: 3 h 22 min 53 s at 44.1 kHz.
    const sf_count_t wavLimit = largestFramesOfFormat(wavFloat, 2);
    EXPECT_GT(wavLimit, 44100LL * (3 * 3600 + 22 * 60));
    EXPECT_LT(wavLimit, 44100LL * (3 * 3600 + 23 * 60));
    struct Case {
        const char* what;
        int format;
        sf_count_t frames;  // 0: not known
        int expected;       // 0: refused
        bool downgrade;
        bool watched;
    };
    const Case cases[] = {
        {"short WAV stays WAV", wavFloat, 44100, wavFloat, false, false},
        {"WAV at the limit", wavFloat, wavLimit, wavFloat, false, false},
        {"WAV past the limit", wavFloat, wavLimit + 1, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, false, false},
        {"WAV of unknown length", wavFloat, 0, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, true, false},
        {"WAVEX past the limit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3 * wavLimit,
         SF_FORMAT_RF64 | SF_FORMAT_PCM_24, false, false},
        {"AIFF past the limit", aiffFloat, wavLimit + 1, 0, false, false},
        {"AIFF of unknown length", aiffFloat, 0, aiffFloat, false, true},
        {"W64 has no limit", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 1LL << 40, SF_FORMAT_W64 | SF_FORMAT_FLOAT, false, false},
        {"FLAC of unknown length", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected == 0) {
            EXPECT_THROW(planForLength(c.format, 2, c.frames), UsageError);
            continue;
        }
        const LengthPlan plan = planForLength(c.format, 2, c.frames);
        EXPECT_EQ(plan.format, c.expected);
        EXPECT_EQ(plan.downgradeWhenSmall, c.downgrade);
        EXPECT_EQ(plan.frameLimit > 0, c.watched);
    }
}

// A type is offered only where a file written at that rate reads back with it.
TEST(OutputFormat, RatesATypeCannotStoreAreRefused) {
    struct Case {
        int sampleRate;
        const char* extension;
        bool listed;
    };
    const Case cases[] = {
        {192000, "mpc", false},  // its header keeps 16 bits of the rate: 60928 Hz
        {44100, "mpc", true},
        {384000, "ogg", false},  // libvorbis has no encoder settings above 200 kHz
        {200001, "oga", false},
        {200000, "ogg", true},
        {192000, "ogg", true},
        {384000, "flac", true},
        {48000, "opus", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " at " + std::to_string(c.sampleRate));
        const std::string list = ", " + writableExtensions(2, c.sampleRate) + ",";
        EXPECT_EQ(list.find(std::string(", ") + c.extension + ",") != std::string::npos, c.listed) << list;
        const std::string output = std::string("out.") + c.extension;
        if (c.listed) {
            EXPECT_NO_THROW(chooseOutputFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, c.sampleRate, output));
        } else {
            EXPECT_THROW(chooseOutputFormat(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, c.sampleRate, output), UsageError);
        }
    }
}
