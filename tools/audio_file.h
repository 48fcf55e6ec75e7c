// Audio files through libsndfile: the input opened for reading, and the output written so that
// nothing it names is ever harmed: a regular file is written beside its final name and moved
// into place only when complete; a device or FIFO is written to directly, never replaced.
#pragma once

#include <sndfile.h>

#include <memory>
#include <optional>
#include <string>

#include "tools/descriptor_io.h"
#include "tools/output_format.h"
#include "tools/replacing_file.h"

class SoundFile {
public:
    // "-" is standard input. Throws ToolError with the reason when the file is missing or not
    // readable audio.
    static SoundFile openForReading(const std::string& path);
    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&&) = delete;
    ~SoundFile();

    SNDFILE* handle() const { return file; }
    const SF_INFO& info() const { return fileInfo; }
    // The frames the header announces (even where the file is cut short), or 0 where they mean
    // nothing: a pipe or FIFO, whose header libsndfile reads as "endless".
    sf_count_t announcedFrames() const { return announced; }
    // The count above is libsndfile's estimate (tools/announced_length.h): no warning when the
    // file ends elsewhere.
    bool lengthEstimated() const { return estimated; }
    // How messages name it: "'in.wav'" or "standard input".
    const std::string& label() const { return name; }

private:
    SoundFile(SNDFILE* file, const SF_INFO& info, std::string name, sf_count_t announced,
              bool estimated, std::unique_ptr<PipeSource> pipe)
        : file(file), fileInfo(info), name(std::move(name)), announced(announced),
          estimated(estimated), pipe(std::move(pipe)) {}
    SNDFILE* file;
    SF_INFO fileInfo;
    std::string name;
    sf_count_t announced;
    bool estimated;
    std::unique_ptr<PipeSource> pipe;  // a stream read through the tool's own access
};

// "-" is standard output. A regular file, or a name not yet taken, is written to a temporary
// file in the folder of the file finally named (through any symbolic links), which commit()
// renames over it, keeping an existing file's permission bits (and owner, when run as root).
// A device or FIFO is written to directly; a type that cannot be streamed into a pipe is
// refused there. Every write, the encoder's last ones at close included, is checked: commit()
// throws rather than move an incomplete file into place. Destroyed without commit (an error),
// it leaves no temporary file behind.
class OutputSoundFile {
public:
    OutputSoundFile(const std::string& path, const LengthPlan& plan, int channels, int sampleRate);
    ~OutputSoundFile();
    OutputSoundFile(const OutputSoundFile&) = delete;
    OutputSoundFile& operator=(const OutputSoundFile&) = delete;

    SNDFILE* handle() const { return file; }
    // How messages name it: "'out.wav'" or "standard output".
    const std::string& label() const { return name; }
    // Throws ToolError naming the output with the reason of a failed write.
    [[noreturn]] void throwWriteError() const;
    void commit();

private:
    void openSoundFile(int fd, const LengthPlan& plan, int channels, int sampleRate);
    std::string failure(int closeError) const;

    std::string name;
    std::optional<ReplacingFile> replacing;  // a file or device named by OUTPUT
    bool throughPipe = false;                // a FIFO, socket or pipe: libsndfile's own access
    DescriptorSink sink;
    SNDFILE* file = nullptr;
};
