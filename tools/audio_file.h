// Audio files through libsndfile: the input opened for reading, and the output written so that
// nothing it names is ever harmed: a regular file is written beside its final name and moved
// into place only when complete; a device or FIFO is written to directly, never replaced.
#pragma once

#include <sndfile.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The frames that can be read as far as anyone can tell before reading them: what the file
    // holds where its header claims more, 0 where the length is unknown (a pipe, an MPEG
    // stream whose length is only estimated).
    sf_count_t readableFrames() const;
    // The count above is libsndfile's estimate (tools/announced_length.h): no warning when the
    // file ends elsewhere.
    bool lengthEstimated() const { return estimated; }
    // How messages name it: "'in.wav'" or "standard input".
    const std::string& label() const { return name; }
    // The errno of a read that failed (the decoder took it for the end of its data), or 0.
    int readError() const;
    // The bytes of an MPEG file past its first stream's length tag, where another stream
    // begins (streams joined with cat), which the decoder never reads; else 0.
    sf_count_t bytesPastFirstStream() const;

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
    std::unique_ptr<DescriptorSource> source;  // a file read through the tool's own access
    int fd = -1;
    bool ownsDescriptor = false;
};

// Writes the audio target decided by tools/output_targets.h (checkTargetTakes has passed): a
// regular file, or a name not yet taken, through a temporary file which commit() renames over
// it (tools/replacing_file.h); a device or FIFO directly; standard output where its descriptor
// stands. Every write, the encoder's last ones at close included, is checked: commit()
// throws rather than move an incomplete file into place. Destroyed without commit (an error),
// it leaves no temporary file behind.
class OutputSoundFile {
public:
    OutputSoundFile(const Target& target, const LengthPlan& plan, int channels, int sampleRate,
                    const KeptFile& input);
    ~OutputSoundFile();
    OutputSoundFile(const OutputSoundFile&) = delete;
    OutputSoundFile& operator=(const OutputSoundFile&) = delete;

    SNDFILE* handle() const { return file; }
    // How messages name it: "'out.wav'" or "standard output".
    const std::string& label() const { return name; }
    // Throws ToolError naming the output with the reason of a failed write.
    [[noreturn]] void throwWriteError() const;
    void commit();
    // What the replaced file could not keep, for warnings.
    std::vector<std::string> notKept() const {
        return replacing ? replacing->notKept() : std::vector<std::string>{};
    }

private:
    void openSoundFile(int fd, const LengthPlan& plan, int channels, int sampleRate);
    std::string failure(int closeError) const;

    std::string name;
    std::optional<ReplacingFile> replacing;  // a file or device named by OUTPUT
    bool throughPipe = false;                // a FIFO, socket or pipe: libsndfile's own access
    int descriptor = -1;                     // where the file is written
    bool floatWav = false;                   // its header completed for every reader at the end
    DescriptorSink sink;
    SNDFILE* file = nullptr;
};
