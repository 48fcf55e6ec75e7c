#include "tools/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/announced_length.h"
#include "tools/library_reason.h"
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
bool pipeNeedsOwnAccess(int fd) {
    int copy[2];
    if (pipe2(copy, O_CLOEXEC) != 0) return false;
    unsigned char start[4] = {};
    ssize_t got = 0;
    // The first bytes may come in pieces; a writer gives its header at once, so waiting long
    // for the rest of four bytes is never needed.
    for (int attempt = 0; attempt < 200; ++attempt) {
        got = tee(fd, copy[1], sizeof start, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || got == sizeof start) break;
        usleep(5000);
    }
    if (got > 0) got = read(copy[0], start, static_cast<std::size_t>(got));
    close(copy[0]);
    close(copy[1]);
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
    SNDFILE* file = nullptr;
    if (S_ISFIFO(status.st_mode) && pipeNeedsOwnAccess(fd)) {
        pipe = std::make_unique<PipeSource>();
        pipe->fd = fd;
        SF_VIRTUAL_IO io = pipeSourceIo();
        file = sf_open_virtual(&io, SFM_READ, &info, pipe.get());
    } else {
        file = sf_open_fd(fd, SFM_READ, &info, standardInput ? SF_FALSE : SF_TRUE);
    }
    if (!file) {
        const std::string reason = libraryReason(sf_strerror(nullptr), "the audio library could not read it");
        if (!standardInput) close(fd);
        throw ToolError("cannot read " + name + " as audio: " + reason);
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        throw ToolError("cannot read " + name + " as audio: no channels or no sample rate");
    }
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
    const sf_count_t announced = fromPipe ? 0 : announcedFramesFromLog(log.data(), info);
    return SoundFile(file, info, name, announced, lengthIsEstimated(log.data(), info), std::move(pipe));
}

SoundFile::SoundFile(SoundFile&& other) noexcept
    : file(other.file), fileInfo(other.fileInfo), name(std::move(other.name)),
      announced(other.announced), estimated(other.estimated), pipe(std::move(other.pipe)) {
    other.file = nullptr;
}

SoundFile::~SoundFile() {
    if (file) sf_close(file);
    if (pipe && pipe->fd != STDIN_FILENO) close(pipe->fd);
}

// ---- output

OutputSoundFile::OutputSoundFile(const std::string& path, const LengthPlan& plan, int channels,
                                 int sampleRate) {
    const int format = plan.format;
    int fd = STDOUT_FILENO;
    if (path == "-") {
        name = "standard output";
        struct stat status {};
        if (fstat(STDOUT_FILENO, &status) != 0)
            throw ToolError("cannot write standard output: " + systemError());
        if (isatty(STDOUT_FILENO)) {
            throw UsageError("standard output is a terminal; redirect it to a file or a pipe");
        }
        throughPipe = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
        // Appending (>>) puts every write at the end, the header's completion too: only raw
        // samples, which have no header, come out whole.
        const int flags = fcntl(STDOUT_FILENO, F_GETFL);
        if (S_ISREG(status.st_mode) && flags != -1 && (flags & O_APPEND) &&
            (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW) {
            throw UsageError("standard output appends to a file (>>), where " +
                             typeNameOfFormat(format) +
                             " cannot complete its header; write it with > or name OUTPUT");
        }
        if (throughPipe && !formatStreams(format)) {
            throw UsageError("cannot write " + typeNameOfFormat(format) +
                             " to a pipe: libsndfile completes its header by seeking back; "
                             "name a type that streams with --type (au, raw, flac)");
        }
    } else {
        name = quoted(path);
        const OutputTarget target = resolveOutputTarget(path);
        throughPipe = target.kind == OutputTarget::Kind::Fifo;
        // Refused before the FIFO is opened, whose open waits for a reader.
        if (throughPipe && !formatStreams(format)) {
            throw UsageError("cannot write " + typeNameOfFormat(format) + " into the FIFO " +
                             name + ": libsndfile completes its header by seeking back; "
                             "name a type that streams with --type (au, raw, flac)");
        }
        replacing.emplace(target, kAudioStopSlot);
        fd = replacing->descriptor();
    }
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
    const std::string reason = failure(closeError);
    if (!reason.empty()) {
        replacing.reset();
        throw ToolError("cannot write " + name + ": " + reason);
    }
    if (replacing) replacing->commit();
}
