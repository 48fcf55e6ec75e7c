// Where an output is written so that nothing it names is ever harmed: a regular file (or a name
// not yet taken) is written to a temporary file beside it and renamed over it only when
// complete; a device or FIFO is written to directly and never replaced; a folder or socket is
// refused. Used for the audio and for the editor picture alike.
#pragma once

#include <sys/stat.h>

#include <string>

struct OutputTarget {
    enum class Kind { NewFile, RegularFile, Fifo, Device };
    std::string name;        // as given, for messages
    std::string finalPath;   // the file finally named, through any symbolic links
    Kind kind = Kind::NewFile;
    struct stat existing {};  // the file replaced, for its mode and owner

    bool replaced() const { return kind == Kind::NewFile || kind == Kind::RegularFile; }
    std::string label() const { return "'" + name + "'"; }
};

// Looks at what a path names without opening it. Throws ToolError for a folder, a socket, a
// loop of links, or an existing file the user may not write (as cp and sox refuse it).
OutputTarget resolveOutputTarget(const std::string& path);

// The temporary file's name: hidden, beside the final one, saying whose it is, and within the
// length a name may have. The next render to the same OUTPUT removes one left by a render that
// was killed (SIGKILL), which no handler could remove.
std::string temporaryNamePattern(const std::string& finalPath);

class ReplacingFile {
public:
    // Opens the temporary file (or the device or FIFO itself; a FIFO's open waits for its
    // reader). stopSlot names it to the stop-signal handler (tools/stop_signals.h).
    ReplacingFile(const OutputTarget& target, int stopSlot);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int descriptor() const { return fd; }
    // Closes the file and moves it into place. Throws ToolError naming the output, and leaves
    // nothing behind, when the close or the rename fails.
    void commit();

private:
    void openTemporary();
    void discard();

    OutputTarget target;
    int stopSlot;
    int fd = -1;
    std::string temporaryPath;  // empty when written directly
};

// Removes the temporary files of renders to finalPath that were killed: those no living render
// holds its lock on.
void removeLeftoverTemporaryFiles(const std::string& finalPath);
