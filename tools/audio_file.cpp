#include "tools/audio_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/tool_error.h"

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Extensions people use that libsndfile does not list as a format's own.
int majorFormatForAlias(const std::string& extension) {
    if (extension == "aif" || extension == "aifc") return SF_FORMAT_AIFF;
    if (extension == "ogg" || extension == "opus") return SF_FORMAT_OGG;
    if (extension == "mp3" || extension == "mp2") return SF_FORMAT_MPEG;
    if (extension == "wave") return SF_FORMAT_WAV;
    return 0;
}

std::string extensionOfMajorFormat(int major) {
    SF_FORMAT_INFO info{};
    info.format = major;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.extension)
        return "";
    return info.extension;
}

// The first major format libsndfile lists for this extension, or 0.
int majorFormatForExtension(const std::string& extension) {
    if (extension.empty()) return 0;
    if (const int alias = majorFormatForAlias(extension)) return alias;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension && extension == info.extension) return info.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

bool canWrite(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

std::string systemError() {
    return std::strerror(errno);
}

}  // namespace

// ---- input

SoundFile SoundFile::openForReading(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw ToolError("cannot read '" + path + "': " + systemError());
    if (S_ISDIR(status.st_mode)) throw ToolError("cannot read '" + path + "': it is a folder");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        throw ToolError("cannot read '" + path + "' as audio: " + sf_strerror(nullptr));
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        throw ToolError("cannot read '" + path + "' as audio: no channels or no sample rate");
    }
    return SoundFile(file, info);
}

SoundFile::SoundFile(SoundFile&& other) noexcept : file(other.file), fileInfo(other.fileInfo) {
    other.file = nullptr;
}

SoundFile::~SoundFile() {
    if (file) sf_close(file);
}

// ---- output

OutputSoundFile::OutputSoundFile(const std::string& path, int format, int channels, int sampleRate)
    : finalPath(path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw ToolError("cannot write '" + path + "': it is a folder");
    }
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A hidden name beside the output; appended piecewise, which also keeps g++ 12's false
    // -Wrestrict warning on "literal + string" away.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (folder / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor = mkstemp(name.data());
    if (descriptor < 0) throw ToolError("cannot write '" + path + "': " + systemError());
    temporaryPath = name.data();

    // mkstemp makes the file private; give it the mode a newly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);

    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        const std::string reason = sf_strerror(nullptr);
        discard();
        throw ToolError("cannot write '" + path + "': " + reason);
    }
    // Integer formats: samples beyond full scale are clipped instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

OutputSoundFile::~OutputSoundFile() {
    discard();
}

void OutputSoundFile::commit() {
    const int closeError = sf_close(file);
    file = nullptr;
    std::string failure = closeError != 0 ? sf_error_number(closeError) : "";
    if (close(descriptor) != 0 && failure.empty()) failure = systemError();
    descriptor = -1;
    if (failure.empty() && std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        failure = systemError();
    }
    if (!failure.empty()) {
        discard();
        throw ToolError("cannot write '" + finalPath + "': " + failure);
    }
    temporaryPath.clear();
}

void OutputSoundFile::discard() {
    if (file) sf_close(file);
    file = nullptr;
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
    if (!temporaryPath.empty()) unlink(temporaryPath.c_str());
    temporaryPath.clear();
}

// ---- format and identity

int chooseOutputFormat(int inputFormat, int channels, int sampleRate,
                       const std::string& outputPath) {
    const int inputMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const int inputSubtype = inputFormat & SF_FORMAT_SUBMASK;

    std::string extension = lowerCase(std::filesystem::path(outputPath).extension().string());
    if (!extension.empty()) extension.erase(0, 1);
    int major = inputMajor;
    const int named = majorFormatForExtension(extension);
    // A name that fits the input's own format (".wav" for a WAVEX input) keeps that format.
    if (named != 0 && extension != extensionOfMajorFormat(inputMajor) &&
        majorFormatForAlias(extension) != inputMajor) {
        major = named;
    }

    const int subtypes[] = {SF_FORMAT_FLOAT,  inputSubtype,     SF_FORMAT_PCM_24,
                            SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III};
    for (const int subtype : subtypes) {
        if (canWrite(major | subtype, channels, sampleRate)) return major | subtype;
    }
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

void refuseToOverwriteInput(const std::string& inputPath, const std::string& outputPath) {
    struct stat input {
    }, output{};
    if (stat(inputPath.c_str(), &input) != 0 || stat(outputPath.c_str(), &output) != 0) return;
    if (input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
        throw UsageError("OUTPUT '" + outputPath + "' is the input file; it is never overwritten");
    }
}
