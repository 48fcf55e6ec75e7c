// Audio files through libsndfile: the input opened for reading, the output written beside its
// final name and moved into place only when complete, and the choice of the output's format.
#pragma once

#include <sndfile.h>

#include <string>

class SoundFile {
public:
    // Throws ToolError with the reason when the file is missing or not readable audio.
    static SoundFile openForReading(const std::string& path);
    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&&) = delete;
    ~SoundFile();

    SNDFILE* handle() const { return file; }
    const SF_INFO& info() const { return fileInfo; }

private:
    SoundFile(SNDFILE* file, const SF_INFO& info) : file(file), fileInfo(info) {}
    SNDFILE* file;
    SF_INFO fileInfo;
};

// Written to a temporary file in the same folder; commit() closes it and renames it to the final
// name. Destroyed without commit (an error, an interruption), it leaves no file behind.
class OutputSoundFile {
public:
    OutputSoundFile(const std::string& path, int format, int channels, int sampleRate);
    ~OutputSoundFile();
    OutputSoundFile(const OutputSoundFile&) = delete;
    OutputSoundFile& operator=(const OutputSoundFile&) = delete;

    SNDFILE* handle() const { return file; }
    void commit();

private:
    void discard();
    std::string finalPath;
    std::string temporaryPath;
    int descriptor = -1;
    SNDFILE* file = nullptr;
};

// The output's libsndfile format: the major format named by the output's extension when
// libsndfile can write it, else the input's; 32-bit float samples where that format holds
// them, else the input's sample format or the nearest one it takes; WAV float as a last resort.
int chooseOutputFormat(int inputFormat, int channels, int sampleRate,
                       const std::string& outputPath);

// Throws UsageError when the output names the input file, through whatever path: same device
// and inode, so links and "dir/../file" spellings are caught too.
void refuseToOverwriteInput(const std::string& inputPath, const std::string& outputPath);
