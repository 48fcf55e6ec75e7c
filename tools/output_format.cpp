#include "tools/output_format.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/announced_length.h"

#include "tools/lower_case.h"
#include "tools/tool_error.h"

namespace {

// Every extension the tool writes, and the one type each names. A codec type (Ogg, MPEG) names
// its codec too: ".opus" is Opus in Ogg, never Vorbis. The size limit is that of the header's
// length fields: a longer render would leave a wrapped length that readers take at its word.
struct TypeName {
    const char* extension;
    int major;
    int codec;          // 0: samples stored as PCM or float, chosen below
    const char* name;   // for messages
    bool streams;       // libsndfile writes it into a pipe: no header to complete by seeking back
    SizeLimit limit;
};

constexpr TypeName kTypeNames[] = {
    {"wav", SF_FORMAT_WAV, 0, "WAV", false, SizeLimit::Bytes32},
    {"wave", SF_FORMAT_WAV, 0, "WAV", false, SizeLimit::Bytes32},
    {"w64", SF_FORMAT_W64, 0, "W64", false, SizeLimit::None},
    {"rf64", SF_FORMAT_RF64, 0, "RF64", false, SizeLimit::None},
    {"aiff", SF_FORMAT_AIFF, 0, "AIFF", false, SizeLimit::Bytes32},
    {"aif", SF_FORMAT_AIFF, 0, "AIFF", false, SizeLimit::Bytes32},
    {"aifc", SF_FORMAT_AIFF, 0, "AIFF", false, SizeLimit::Bytes32},
    {"caf", SF_FORMAT_CAF, 0, "CAF", false, SizeLimit::None},
    {"au", SF_FORMAT_AU, 0, "AU", true, SizeLimit::Bytes32},
    {"snd", SF_FORMAT_AU, 0, "AU", true, SizeLimit::Bytes32},
    {"raw", SF_FORMAT_RAW, 0, "RAW", true, SizeLimit::None},
    {"flac", SF_FORMAT_FLAC, 0, "FLAC", true, SizeLimit::Frames36},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG", true, SizeLimit::None},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "OGG", true, SizeLimit::None},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, "OGG", true, SizeLimit::None},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, "MPEG-1/2", true, SizeLimit::None},
    {"mp2", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_II, "MPEG-1/2", false, SizeLimit::None},
    {"paf", SF_FORMAT_PAF, 0, "PAF", false, SizeLimit::Bytes32},
    {"ircam", SF_FORMAT_IRCAM, 0, "SF", true, SizeLimit::None},
    {"sf", SF_FORMAT_IRCAM, 0, "SF", true, SizeLimit::None},
    {"nist", SF_FORMAT_NIST, 0, "NIST", false, SizeLimit::None},
    {"sph", SF_FORMAT_NIST, 0, "NIST", false, SizeLimit::None},
    {"voc", SF_FORMAT_VOC, 0, "VOC", false, SizeLimit::Bytes24},
    {"avr", SF_FORMAT_AVR, 0, "AVR", true, SizeLimit::Bytes32},
    {"mat", SF_FORMAT_MAT4, 0, "MAT4", false, SizeLimit::Bytes32},
    {"mat4", SF_FORMAT_MAT4, 0, "MAT4", false, SizeLimit::Bytes32},
    {"mat5", SF_FORMAT_MAT5, 0, "MAT5", false, SizeLimit::Bytes32},
    {"pvf", SF_FORMAT_PVF, 0, "PVF", true, SizeLimit::None},
    {"mpc", SF_FORMAT_MPC2K, 0, "MPC", true, SizeLimit::Bytes32},
    // One channel only: named so that they are refused with the list of what works.
    {"htk", SF_FORMAT_HTK, 0, "HTK", false, SizeLimit::Bytes32},
    {"xi", SF_FORMAT_XI, 0, "XI", false, SizeLimit::Bytes32},
    {"sds", SF_FORMAT_SDS, 0, "SDS", false, SizeLimit::Bytes32},
    {"wve", SF_FORMAT_WVE, 0, "WVE", false, SizeLimit::Bytes32},
    {"svx", SF_FORMAT_SVX, 0, "IFF", false, SizeLimit::Bytes32},
    {"iff", SF_FORMAT_SVX, 0, "IFF", false, SizeLimit::Bytes32},
    {"8svx", SF_FORMAT_SVX, 0, "IFF", false, SizeLimit::Bytes32},
};

const TypeName* findTypeOfMajor(int major) {
    for (const TypeName& type : kTypeNames) {
        if (type.major == major) return &type;
    }
    return nullptr;
}

bool isCodecMajor(int major) {
    return major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

const TypeName* findType(const std::string& extension) {
    for (const TypeName& type : kTypeNames) {
        if (extension == type.extension) return &type;
    }
    return nullptr;
}

// A file in memory, for trial openings.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO memoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* data) {
        auto* file = static_cast<MemoryFile*>(data);
        const auto length = static_cast<sf_count_t>(file->bytes.size());
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : length;
        file->position = std::max<sf_count_t>(0, base + offset);
        return file->position;
    };
    io.read = [](void* out, sf_count_t count, void* data) -> sf_count_t {
        auto* file = static_cast<MemoryFile*>(data);
        const auto length = static_cast<sf_count_t>(file->bytes.size());
        const sf_count_t got = std::clamp<sf_count_t>(length - file->position, 0, count);
        std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(got));
        file->position += got;
        return got;
    };
    io.write = [](const void* in, sf_count_t count, void* data) {
        auto* file = static_cast<MemoryFile*>(data);
        const auto end = static_cast<std::size_t>(file->position + count);
        if (file->bytes.size() < end) file->bytes.resize(end);
        std::memcpy(file->bytes.data() + file->position, in, static_cast<std::size_t>(count));
        file->position += count;
        return count;
    };
    io.tell = [](void* data) { return static_cast<MemoryFile*>(data)->position; };
    return io;
}

// Rates some encoders cannot take, which libsndfile only finds out after making one. MPEG audio
// has these rates only; libsndfile then leaves its encoder allocated. libvorbis has encoder
// settings up to 200 kHz only; libsndfile 1.0.31 goes on with the encoder it failed to set up and
// crashes (later versions refuse the first samples). Opus needs no entry: libsndfile refuses
// rates other than its five when opening.
bool encoderTakesRate(int format, int sampleRate) {
    constexpr int kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    constexpr int kHighestVorbisRate = 200000;
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_MPEG:
            return std::find(std::begin(kMpegRates), std::end(kMpegRates), sampleRate) !=
                   std::end(kMpegRates);
        case SF_FORMAT_OGG:
            return (format & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS ||
                   sampleRate <= kHighestVorbisRate;
        default: return true;
    }
}

// libsndfile's own check passes some formats it then refuses to open (Opus at 44.1 kHz, MPEG
// layer II), or whose encoder fails on the first samples, or whose header cannot store the rate
// (MPC at 192 kHz reads back as 60928 Hz). So a little silence is written into memory and read
// back: the type works only where that gives back the channels and rate.
bool canWrite(int format, int channels, int sampleRate) {
    if (!encoderTakesRate(format, sampleRate)) return false;
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (sf_format_check(&info) == 0) return false;
    SF_VIRTUAL_IO io = memoryIo();
    MemoryFile memory;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) return false;
    constexpr sf_count_t kTrialFrames = 64;
    const std::vector<float> silence(static_cast<std::size_t>(kTrialFrames * channels), 0.0f);
    const bool written = sf_writef_float(file, silence.data(), kTrialFrames) == kTrialFrames;
    if (sf_close(file) != 0 || !written) return false;
    memory.position = 0;
    SF_INFO readBack{};
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) readBack = info;  // nothing says it
    SNDFILE* reader = sf_open_virtual(&io, SFM_READ, &readBack, &memory);
    if (!reader) return false;
    sf_close(reader);
    return readBack.channels == channels && readBack.samplerate == sampleRate;
}

bool isSignedInteger(int subtype) {
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_16 ||
           subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32;
}

int signedSubtypeOfBits(int bits) {
    switch (bits) {
        case 8: return SF_FORMAT_PCM_S8;
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        default: return SF_FORMAT_PCM_32;
    }
}

// The sample formats to try, best first, for a type that stores PCM or float.
std::vector<int> candidateSubtypes(int inputSubtype, const SampleFormatRequest& request) {
    switch (request.encoding) {
        case SampleEncoding::Float: return {SF_FORMAT_FLOAT};
        case SampleEncoding::Unsigned: return {SF_FORMAT_PCM_U8};
        case SampleEncoding::Signed:
            if (request.bits != 0) return {signedSubtypeOfBits(request.bits)};
            return {isSignedInteger(inputSubtype) ? inputSubtype : SF_FORMAT_PCM_24,
                    SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_PCM_32, SF_FORMAT_PCM_S8};
        case SampleEncoding::Default: break;
    }
    // Eight bits are signed in some types and unsigned in others (WAV).
    if (request.bits == 8) return {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
    if (request.bits != 0) return {signedSubtypeOfBits(request.bits)};
    return {SF_FORMAT_FLOAT,  inputSubtype,     SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
            SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_DOUBLE};
}

std::string requestText(const SampleFormatRequest& request) {
    std::string text;
    if (request.bits != 0) text += std::to_string(request.bits) + "-bit ";
    switch (request.encoding) {
        case SampleEncoding::Signed: text += "signed "; break;
        case SampleEncoding::Unsigned: text += "unsigned "; break;
        case SampleEncoding::Float: text += "float "; break;
        case SampleEncoding::Default: break;
    }
    return text + "samples";
}

std::string channelsAndRate(int channels, int sampleRate) {
    return std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz";
}

// The first writable format of a type, or 0.
int firstWritable(int major, int codec, int inputFormat, int channels, int sampleRate,
                  const SampleFormatRequest& request) {
    if (codec != 0) return canWrite(major | codec, channels, sampleRate) ? major | codec : 0;
    for (const int subtype : candidateSubtypes(inputFormat & SF_FORMAT_SUBMASK, request)) {
        if (canWrite(major | subtype, channels, sampleRate)) return major | subtype;
    }
    return 0;
}

}  // namespace

std::string typeNameOfFormat(int format) {
    if (const TypeName* type = findTypeOfMajor(format & SF_FORMAT_TYPEMASK)) return type->name;
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "this type";
    std::string name = info.name;
    return name.substr(0, name.find(' '));
}

std::string writableExtensions(int channels, int sampleRate) {
    std::string list;
    for (const TypeName& type : kTypeNames) {
        if (firstWritable(type.major, type.codec, 0, channels, sampleRate, {}) == 0) continue;
        list += (list.empty() ? "" : ", ") + std::string(type.extension);
    }
    return list;
}

int chooseOutputFormat(int inputFormat, int channels, int sampleRate, const std::string& outputPath,
                       const SampleFormatRequest& request) {
    std::string extension = request.type;
    if (extension.empty()) {
        extension = lowerCase(std::filesystem::path(outputPath).extension().string());
        if (!extension.empty()) extension.erase(0, 1);
    }

    int major = inputFormat & SF_FORMAT_TYPEMASK;
    int codec = isCodecMajor(major) ? inputFormat & SF_FORMAT_SUBMASK : 0;
    std::string what = "the input's type";
    if (!extension.empty()) {
        const TypeName* type = findType(extension);
        if (!type) {
            throw UsageError("'." + extension + "' names no type this tool writes; extensions that work: " +
                             writableExtensions(channels, sampleRate));
        }
        // ".wav" for a WAVEX input keeps WAVEX: the same type to whoever reads it.
        const bool keepsInput = type->major == SF_FORMAT_WAV && major == SF_FORMAT_WAVEX;
        if (!keepsInput) {
            major = type->major;
            codec = type->codec;
        }
        what = "'." + extension + "'";
    }

    if (codec != 0 && (request.bits != 0 || request.encoding != SampleEncoding::Default)) {
        throw UsageError(what + " is a compressed type (" + typeNameOfFormat(major | codec) +
                         "); --bits and --encoding do not apply");
    }
    if (const int format = firstWritable(major, codec, inputFormat, channels, sampleRate, request))
        return format;

    if (firstWritable(major, codec, inputFormat, channels, sampleRate, {}) != 0) {
        throw UsageError(what + " (" + typeNameOfFormat(major) + ") cannot hold " +
                         requestText(request));
    }
    throw UsageError("libsndfile cannot write " + channelsAndRate(channels, sampleRate) + " as " +
                     what + " (" + typeNameOfFormat(major) + "); extensions that work: " +
                     writableExtensions(channels, sampleRate));
}

bool formatStreams(int format) {
    const TypeName* type = findTypeOfMajor(format & SF_FORMAT_TYPEMASK);
    return type && type->streams;
}

float clipLimitOfFormat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III: return 0.0f;
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 127.0f / 128.0f;
        case SF_FORMAT_PCM_24: return 8388607.0f / 8388608.0f;
        case SF_FORMAT_PCM_32: return static_cast<float>(2147483647.0 / 2147483648.0);
        default: return 32767.0f / 32768.0f;  // 16 bits and the companded 8-bit codecs
    }
}

sf_count_t largestFramesOfFormat(int format, int channels) {
    int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAVEX) major = SF_FORMAT_WAV;  // the same RIFF lengths
    const TypeName* type = findTypeOfMajor(major);
    const SizeLimit limit = type ? type->limit : SizeLimit::None;
    // Room for the header and the chunks around the data, which the same fields count.
    constexpr long long kHeaderRoom = 4096;
    long long bytes = 0;
    switch (limit) {
        case SizeLimit::None: return 0;
        case SizeLimit::Frames36: return (sf_count_t{1} << 36) - 1;
        case SizeLimit::Bytes32: bytes = 0xFFFFFFFFLL - kHeaderRoom; break;
        case SizeLimit::Bytes24: bytes = 0xFFFFFFLL - 12; break;  // one block of VOC data
    }
    // Compressed or companded samples are never larger than plain 32-bit ones.
    long long frameBytes = bytesPerFrameOfFormat(format, channels);
    if (frameBytes == 0) frameBytes = 4LL * channels;
    return bytes / frameBytes;
}

std::string lengthLimitText(int format, int channels) {
    return "the " + typeNameOfFormat(format) + " type can describe at most " +
           std::to_string(largestFramesOfFormat(format, channels)) + " frames of " +
           std::to_string(channels) + " channels";
}

LengthPlan planForLength(int format, int channels, sf_count_t frames) {
    const sf_count_t largest = largestFramesOfFormat(format, channels);
    if (largest == 0 || (frames > 0 && frames <= largest)) return {format};
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) {
        return {SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK), frames == 0, 0};
    }
    if (frames > 0) {
        throw UsageError("the render is " + std::to_string(frames) + " frames long, and " +
                         lengthLimitText(format, channels) +
                         "; name a type without that limit (w64, caf, rf64, flac)");
    }
    return {format, false, largest};
}
