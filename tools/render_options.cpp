#include "tools/render_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/lower_case.h"
#include "tools/tool_error.h"

namespace {

int parseInteger(std::string_view text, std::string_view option) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw UsageError(std::string(option) + " needs a whole number, not '" + std::string(text) +
                         "'");
    }
    return value;
}

// A decimal number as people write it: an optional sign, digits, a fraction, an exponent.
// Returns nullopt for anything else (words such as "inf" or "nan" included), and ±HUGE_VAL for
// a number too large for a double, so that it is reported as out of range, not as no number.
std::optional<double> parseDecimal(std::string_view text) {
    const bool allowed = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isdigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    });
    if (text.empty() || !allowed) return std::nullopt;
    const std::string copy(text);
    char* stop = nullptr;
    const double value = std::strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size()) return std::nullopt;
    return value;  // an underflow is as good as zero, an overflow is ±HUGE_VAL
}

// Values cross the host boundary normalised; anything outside 0..1 is refused rather than
// clamped, so a typo never renders silently with a different setting.
ParameterSetting parseSetting(std::string_view text) {
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw UsageError("--set needs NAME=VALUE or INDEX=VALUE, not '" + std::string(text) + "'");
    }
    const std::string_view key = text.substr(0, equals);
    const std::string_view number = text.substr(equals + 1);
    const std::optional<double> value = parseDecimal(number);
    if (!value || std::isnan(*value)) {
        throw UsageError("--set " + std::string(key) + ": '" + std::string(number) +
                         "' is not a number");
    }
    if (!(*value >= 0.0 && *value <= 1.0)) {
        throw UsageError("--set " + std::string(key) + ": value " + std::string(number) +
                         " is outside 0..1");
    }
    return {std::string(key), static_cast<float>(*value)};
}

double parseTail(std::string_view text) {
    const std::optional<double> value = parseDecimal(text);
    if (!value || !(*value >= 0.0 && *value <= kMaxTailSeconds)) {
        throw UsageError("--tail needs seconds from 0 to " +
                         std::to_string(static_cast<int>(kMaxTailSeconds)) + ", not '" +
                         std::string(text) + "'");
    }
    return *value;
}

double parseUiScale(std::string_view text) {
    const std::optional<double> value = parseDecimal(text);
    if (!value || !(*value > 0.0 && std::isfinite(*value))) {
        throw UsageError("--ui-scale needs a scale above 0 (1, 1.5, 2), not '" + std::string(text) + "'");
    }
    return *value;
}

int parseBits(std::string_view text) {
    const int bits = parseInteger(text, "--bits");
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        throw UsageError("--bits must be 8, 16, 24 or 32, not " + std::string(text));
    }
    return bits;
}

SampleEncoding parseEncoding(std::string_view text) {
    if (text == "signed" || text == "signed-integer") return SampleEncoding::Signed;
    if (text == "unsigned" || text == "unsigned-integer") return SampleEncoding::Unsigned;
    if (text == "float" || text == "floating-point") return SampleEncoding::Float;
    throw UsageError("--encoding must be signed, unsigned or float, not '" + std::string(text) +
                     "'");
}

std::string parseType(std::string_view text) {
    if (text.starts_with('.')) text.remove_prefix(1);
    if (text.empty()) throw UsageError("--type needs a file type such as wav or flac");
    return lowerCase(std::string(text));
}

std::string nonEmpty(std::string_view value, const char* what) {
    if (value.empty()) throw UsageError(what);
    return std::string(value);
}

// Every option: its names, its value (none for a switch), its help and what it sets. The
// parser and --help both read this table; the manual page test keeps the page in step.
struct OptionSpec {
    const char* name;       // "--bits"
    char shortName;         // 'b', or 0
    const char* valueName;  // "N"; nullptr for a switch
    const char* help;       // lines of help, '\n' between them
    void (*apply)(RenderOptions& options, std::string_view value);
};

const OptionSpec kOptions[] = {
    {"--plugin", 0, "PATH",
     "the plug-in to load (default: the first PektChorus.so beside this\n"
     "program, in VST_PATH, LXVST_PATH, ~/.vst, /usr/local/lib/vst, /usr/lib/vst)",
     [](RenderOptions& o, std::string_view v) { o.pluginPath = nonEmpty(v, "--plugin needs a path"); }},
    {"--program", 0, "N", "select program N (0..15) before the --set values",
     [](RenderOptions& o, std::string_view v) { o.program = parseInteger(v, "--program"); }},
    {"--set", 0, "NAME=VALUE",
     "set a parameter by name (any case) or index (INDEX=VALUE), VALUE in\n"
     "0..1; repeatable, applied in order, e.g. --set Mix=0.6 --set 7=1",
     [](RenderOptions& o, std::string_view v) { o.settings.push_back(parseSetting(v)); }},
    {"--block", 0, "N", "frames per processing block (default 512, at most 65536)",
     [](RenderOptions& o, std::string_view v) {
         o.blockSize = parseInteger(v, "--block");
         if (o.blockSize < 1 || o.blockSize > kMaxBlockSize) {
             throw UsageError("--block must be between 1 and " + std::to_string(kMaxBlockSize));
         }
     }},
    {"--tail", 0, "SECONDS",
     "also render the wet tail past the end of INPUT, feeding silence (default 0)",
     [](RenderOptions& o, std::string_view v) { o.tailSeconds = parseTail(v); }},
    {"--type", 't', "TYPE", "the output's file type by extension: wav, flac, aiff, au, ogg, ...",
     [](RenderOptions& o, std::string_view v) { o.type = parseType(v); }},
    {"--bits", 'b', "N", "bits per output sample: 8, 16, 24 or 32",
     [](RenderOptions& o, std::string_view v) { o.bits = parseBits(v); }},
    {"--encoding", 'e', "E", "signed, unsigned or float output samples",
     [](RenderOptions& o, std::string_view v) { o.encoding = parseEncoding(v); }},
    {"--quiet", 'q', nullptr, "no progress bar and no warnings",
     [](RenderOptions& o, std::string_view) { o.quiet = true; }},
    {"--info", 0, nullptr, "print what a host sees: identity, pins, parameters, programs",
     [](RenderOptions& o, std::string_view) { o.info = true; }},
    {"--editor-png", 0, "FILE", "write a PNG picture of the editor with the values set",
     [](RenderOptions& o, std::string_view v) {
         o.editorPng = nonEmpty(v, "--editor-png needs a file name");
     }},
    {"--ui-scale", 0, "S",
     "draw that picture at scale S (1, 1.5 or 2; others above 0 round to the\n"
     "nearest)",
     [](RenderOptions& o, std::string_view v) { o.uiScale = parseUiScale(v); }},
    {"--version", 0, nullptr, "print the version",
     [](RenderOptions& o, std::string_view) { o.version = true; }},
    {"--help", 'h', nullptr, "print this text",
     [](RenderOptions& o, std::string_view) { o.help = true; }},
};

const OptionSpec* findLong(std::string_view name) {
    for (const OptionSpec& option : kOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

const OptionSpec* findShort(char letter) {
    for (const OptionSpec& option : kOptions) {
        if (option.shortName != 0 && option.shortName == letter) return &option;
    }
    return nullptr;
}

// "  -b, --bits N         bits per ..." with the help's later lines under its first.
std::string usageLines() {
    constexpr std::size_t kHelpColumn = 23;
    std::string text;
    for (const OptionSpec& option : kOptions) {
        std::string names = "  ";
        if (option.shortName != 0) {
            names += '-';
            names += option.shortName;
            names += ", ";
        }
        names += option.name;
        if (option.valueName) {
            names += ' ';
            names += option.valueName;
        }
        std::string_view help = option.help;
        bool first = true;
        while (!help.empty()) {
            const std::size_t end = help.find('\n');
            const std::string_view line = help.substr(0, end);
            std::string start = first ? names : "";
            start.resize(std::max(start.size() + 1, kHelpColumn), ' ');
            text += start;
            text += line;
            text += '\n';
            first = false;
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    return text;
}

}  // namespace

RenderOptions parseRenderArguments(const std::vector<std::string>& arguments) {
    RenderOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "-" alone is a file operand: standard input or output.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // Long options take their value after '=' or as the next argument; short ones right
        // after the letter ("-b16") or as the next argument. A short switch stands alone.
        const OptionSpec* option = nullptr;
        std::optional<std::string> value;
        if (argument.starts_with("--")) {
            const auto equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            option = findLong(name);
            if (!option) throw UsageError("unknown option '" + name + "' (see --help)");
            if (equals != std::string::npos) value = argument.substr(equals + 1);
        } else {
            option = findShort(argument[1]);
            if (!option || (!option->valueName && argument.size() > 2)) {
                throw UsageError("unknown option '" + argument + "' (see --help)");
            }
            if (argument.size() > 2) value = argument.substr(2);
        }

        if (!option->valueName) {
            if (value) throw UsageError(std::string(option->name) + " takes no value");
        } else if (!value) {
            if (i + 1 >= arguments.size()) throw UsageError(std::string(option->name) + " needs a value");
            value = arguments[++i];
        }
        option->apply(options, value.value_or(""));
    }

    if (options.help || options.version) return options;
    if (options.encoding == SampleEncoding::Float && options.bits != 0 && options.bits != 32) {
        throw UsageError("float samples are 32 bits; --bits " + std::to_string(options.bits) +
                         " does not go with --encoding float");
    }
    if (options.encoding == SampleEncoding::Unsigned && options.bits != 0 && options.bits != 8) {
        throw UsageError("unsigned samples are 8 bits; --bits " + std::to_string(options.bits) +
                         " does not go with --encoding unsigned");
    }
    for (std::size_t i = 0; i < files.size() && i < 2; ++i) {
        // An unset shell variable, most likely: it names no file.
        if (files[i].empty()) throw UsageError(std::string(i == 0 ? "INPUT" : "OUTPUT") + " is an empty name");
    }
    if (files.size() == 2) {
        options.input = files[0];
        options.output = files[1];
        if (options.info && options.output == "-") {
            throw UsageError("--info prints to standard output, which OUTPUT '-' takes for audio");
        }
    } else if (!files.empty()) {
        throw UsageError(files.size() == 1 ? "missing OUTPUT after INPUT '" + files[0] + "'"
                                           : "too many file names: give INPUT and OUTPUT");
    } else if (!options.info && options.editorPng.empty()) {
        throw UsageError("missing INPUT and OUTPUT (see --help)");
    }
    return options;
}

const char* renderUsageText() {
    static const std::string text = R"(usage: pektchorus-render [options] INPUT OUTPUT
       pektchorus-render --info [options]

Renders an audio file through the PektChorus plug-in, loaded and driven as a VST 2 host does.
INPUT is any file libsndfile reads (WAV, FLAC, AIFF, Ogg ...); a mono file feeds both inputs.
OUTPUT keeps the sample rate and, without --tail, the length of INPUT. Its type follows --type,
else the extension of OUTPUT, else the type of INPUT; an extension that names no type the tool
writes is refused. Samples are 32-bit float where the type holds them, else the sample format of
INPUT or the nearest one the type takes. INPUT is never overwritten.

'-' as INPUT reads standard input, as OUTPUT writes standard output (the type of INPUT unless
--type names one; WAV and other types that need a seekable file cannot go through a pipe: use
au, raw or flac). A file named '-' is reached as ./-. A regular OUTPUT is written beside its
final name and moved into place when complete, keeping an existing file's mode (and owner);
a device or FIFO is written to directly, never replaced. A WAV too long for its header (or of
unknown length) is written as RF64; other types that cannot describe the render are refused.

options:
)" + usageLines() + R"(
exit status:
  0    rendered (warnings, such as clipped samples or a truncated INPUT, go to stderr)
  1    a file, standard output or the plug-in could not be used; nothing was written
  2    the command line makes no sense; nothing was written
  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 141 SIGPIPE, 153 SIGXFSZ, ...); the
       unfinished output is removed and an existing OUTPUT is left as it was
)";
    return text.c_str();
}
