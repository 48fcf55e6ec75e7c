#include "tools/audio_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "tools/announced_length.h"
#include "tools/float_wav_header.h"
#include "tools/library_reason.h"
#include "tools/mpeg_stream_end.h"
#include "tools/output_format.h"
#include "tools/stop_signals.h"
#include "tools/tool_error.h"

namespace {

std::string systemError() {
    return std::strerror(errno);
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Whether a pipe's stream is one libsndfile cannot read from a pipe itself, seen without taking
// its bytes (tee copies what the pipe holds into another pipe). Its FLAC decoder starts over at
// the first byte, which it has already taken to tell the type; its MPEG decoder reads before the
// start of its buffer. Both read through the tool's own access instead.
bool pipeNeedsOwnAccess(int fd, bool socket) {
    int copy[2] = {-1, -1};
    if (!socket && pipe2(copy, O_CLOEXEC) != 0) return false;
    unsigned char start[4] = {};
    ssize_t got = 0;
    // The first bytes may come in pieces; a writer gives its header at once, so waiting long
    // for the rest of four bytes is never needed. What tee copied is read back at once: every
    // piece takes a slot of the private pipe, which would fill and block the next tee.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (socket) {
            got = recv(fd, start, sizeof start, MSG_PEEK | (attempt == 0 ? 0 : MSG_DONTWAIT));
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) got = 0, errno = EAGAIN;
        } else {
            got = tee(fd, copy[1], sizeof start, attempt == 0 ? 0 : SPLICE_F_NONBLOCK);
            if (got > 0) got = read(copy[0], start, static_cast<std::size_t>(got));
            if (got < 0 && errno == EAGAIN) got = 0;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || got == sizeof start) break;
        if (got == 0 && !socket && attempt == 0) break;  // the writer closed without a byte
        usleep(5000);
    }
    if (!socket) {
        close(copy[0]);
        close(copy[1]);
    }
    if (got != sizeof start) return false;
    const bool flac = std::memcmp(start, "fLaC", 4) == 0;
    const bool mpeg = std::memcmp(start, "ID3", 3) == 0 || (start[0] == 0xFF && (start[1] & 0xE0) == 0xE0);
    return flac || mpeg;
}

}  // namespace

// ---- input

SoundFile SoundFile::openForReading(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : quoted(path);
    int fd = STDIN_FILENO;
    if (!standardInput) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw ToolError("cannot read " + name + ": " + systemError());
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) throw ToolError("cannot read " + name + ": " + systemError());
    if (S_ISDIR(status.st_mode)) {
        close(fd);
        throw ToolError("cannot read " + name + ": it is a folder");
    }
    const bool fromPipe = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    SF_INFO info{};
    std::unique_ptr<PipeSource> pipe;
    std::unique_ptr<DescriptorSource> source;
    SF_VIRTUAL_IO io = descriptorSourceIo();
    SNDFILE* file = nullptr;
    if (fromPipe && pipeNeedsOwnAccess(fd, S_ISSOCK(status.st_mode))) {
        pipe = std::make_unique<PipeSource>();
        pipe->fd = fd;
        SF_VIRTUAL_IO io = pipeSourceIo();
        file = sf_open_virtual(&io, SFM_READ, &info, pipe.get());
    } else if (S_ISREG(status.st_mode)) {
        source = std::make_unique<DescriptorSource>();
        source->fd = fd;
        file = sf_open_virtual(&io, SFM_READ, &info, source.get());
    } else {
        file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    }
    if (!file) {
        const int readError = source ? source->error : pipe ? pipe->error : 0;
        const std::string reason = libraryReason(sf_strerror(nullptr), "the audio library could not read it");
        if (!standardInput) close(fd);
        if (readError != 0) throw ToolError("cannot read " + name + ": " + std::strerror(readError));
        throw ToolError("cannot read " + name + " as audio: " + reason);
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        if (!standardInput) close(fd);
        throw ToolError("cannot read " + name + " as audio: no channels or no sample rate");
    }
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
    const sf_count_t announced = fromPipe ? 0 : announcedFramesFromLog(log.data(), info);
    if (source && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // libsndfile stops reading at the length it finds or estimates (from the size and the
        // first frame's rate, wrong for a variable rate without a length tag); opened again as
        // a stream of unknown length, the decoder reads to the real end.
        const SF_INFO measured = info;
        sf_close(file);
        info = SF_INFO{};
        source->lengthUnknown = true;
        file = lseek(fd, 0, SEEK_SET) == 0 ? sf_open_virtual(&io, SFM_READ, &info, source.get()) : nullptr;
        if (!file) {
            if (!standardInput) close(fd);
            if (source->error != 0) throw ToolError("cannot read " + name + ": " + std::strerror(source->error));
            throw ToolError("cannot read " + name + " as audio: " +
                            libraryReason(sf_strerror(nullptr), "the audio library could not read it"));
        }
        info.frames = measured.frames;
    }
    SoundFile opened(file, info, name, announced, lengthIsEstimated(log.data(), info), std::move(pipe));
    opened.source = std::move(source);
    opened.fd = fd;
    opened.ownsDescriptor = !standardInput;
    if (const sf_count_t unread = opened.bytesPastFirstStream(); unread > 0) {
        throw ToolError("cannot read " + name + " whole: another stream of " + std::to_string(unread) +
                        " bytes follows the one its length tag describes (files joined with "
                        "cat?), which the decoder does not read; decode the streams one by one");
    }
    return opened;
}


SoundFile::SoundFile(SoundFile&& other) noexcept
    : file(other.file), fileInfo(other.fileInfo), name(std::move(other.name)),
      announced(other.announced), estimated(other.estimated), pipe(std::move(other.pipe)),
      source(std::move(other.source)), fd(other.fd), ownsDescriptor(other.ownsDescriptor) {
    other.file = nullptr;
    other.ownsDescriptor = false;
}

SoundFile::~SoundFile() {
    if (file) sf_close(file);
    if (ownsDescriptor) close(fd);
}

sf_count_t SoundFile::readableFrames() const {
    if (announced == 0 || estimated || fileInfo.frames == SF_COUNT_MAX) return 0;
    return std::min(announced, fileInfo.frames);
}

sf_count_t SoundFile::bytesPastFirstStream() const {
    if (!source || !source->lengthUnknown) return 0;
    std::string head(65536, '\0');
    const ssize_t got = pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto end = taggedStreamEnd(head);
    struct stat status {};
    if (!end || fstat(fd, &status) != 0 || *end >= status.st_size) return 0;
    std::string next(4, '\0');
    if (pread(fd, next.data(), next.size(), *end) != 4 || !startsAnotherStream(next)) return 0;
    return status.st_size - *end;
}

int SoundFile::readError() const {
    if (source) return source->error;
    if (pipe) return pipe->error;
    return 0;
}

// ---- output

OutputSoundFile::OutputSoundFile(const Target& target, const LengthPlan& plan, int channels,
                                 int sampleRate, const KeptFile& input)
    : name(target.label()) {
    int fd = STDOUT_FILENO;
    if (target.kind == Target::Kind::StandardOutput) {
        throughPipe = target.pipe;
        sink.base = target.offset;
    } else {
        throughPipe = target.kind == Target::Kind::Fifo;
        replacing.emplace(target, kAudioStopSlot, input);
        fd = replacing->descriptor();
    }
    descriptor = fd;
    floatWav = !throughPipe && (plan.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
               (plan.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    if (floatWav) sink.headerBytes = kFloatWavHeaderBytes;
    openSoundFile(fd, plan, channels, sampleRate);
}

void OutputSoundFile::openSoundFile(int fd, const LengthPlan& plan, int channels,
                                    int sampleRate) {
    SF_INFO info{};
    info.format = plan.format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (throughPipe) {
        // libsndfile streams into a pipe only through its own access; a failed write there is
        // a SIGPIPE, which ends the render (tools/stop_signals.h).
        file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    } else {
        sink.fd = fd;
        SF_VIRTUAL_IO io = descriptorSinkIo();
        file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    }
    if (!file) {
        const std::string reason = sink.error ? std::strerror(sink.error)
                                              : libraryReason(sf_strerror(nullptr));
        replacing.reset();
        throw ToolError("cannot write " + name + ": " + reason);
    }
    // Integer formats: samples beyond full scale are clipped instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No PEAK chunk: it costs a scan of every sample, and no reader needs it.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (plan.downgradeWhenSmall) sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (throughPipe && (plan.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // A stream cannot go back for the tag that gives a variable bit rate's length; readers
        // then take the length from the first frame's rate, so every frame is given that rate.
        int constant = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &constant, sizeof constant);
    }
}

OutputSoundFile::~OutputSoundFile() {
    if (file) sf_close(file);
}

std::string OutputSoundFile::failure(int closeError) const {
    if (sink.error != 0) return std::strerror(sink.error);
    if (closeError != 0) return libraryReason(sf_error_number(closeError));
    return "";
}

void OutputSoundFile::throwWriteError() const {
    const std::string reason = failure(0);
    throw ToolError("cannot write " + name + ": " +
                    (reason.empty() ? libraryReason(sf_strerror(file)) : reason));
}

void OutputSoundFile::commit() {
    const int closeError = sf_close(file);
    file = nullptr;
    std::string reason = failure(closeError);
    if (reason.empty() && floatWav) reason = completeFloatWavHeader(descriptor, sink.base, sink.head);
    if (!reason.empty()) {
        replacing.reset();
        throw ToolError("cannot write " + name + ": " + reason);
    }
    if (replacing) replacing->commit();
}
