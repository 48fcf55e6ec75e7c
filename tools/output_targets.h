// Where a run writes: one decision, made before anything is written, of what OUTPUT and the
// --editor-png picture are and whether each may be written. The facts are gathered from the
// system first (gatherTargetFacts) and the decision is a function of them alone
// (decideTargets, checkTargetTakes), so every row of it can be tried without touching a file.
//
// A name is looked up by the kernel, under its own rules for symbolic links (a link planted in
// a sticky world-writable folder is refused where the kernel refuses it), and then:
//   names standard output's file (any spelling: -, /dev/stdout, /proc/self/fd/1, the file's
//     own name, a pipe, a deleted file) -> standard output, written where its descriptor stands
//   names standard error's file -> refused: the tool's messages go there
//   names the input's file -> refused
//   a regular file -> replaced by its final name (through the links), as the same file (device
//     and inode) the kernel reached; refused where the user may not write it, where the folder
//     forbids the replacement (sticky), or where no name leads to it (a deleted file)
//   a FIFO or a device -> written to directly
//   a folder or a socket -> refused
//   nothing yet -> a new file, known by its folder and final name
// The audio and the picture must then be different targets, compared by what they will be.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

// What the system says about one name.
struct NameFacts {
    int lookupError = 0;        // errno of the kernel's own lookup through any links; 0: found
    struct stat found {};       // what that lookup reached
    int writeError = 0;         // errno of asking whether the user may write what was found
    std::string finalPath;      // the name the links lead to, followed one by one
    int finalError = 0;         // errno of following them by hand (a link into /proc ...)
    bool finalExists = false;
    struct stat finalStatus {};  // lstat of finalPath
    bool folderFound = false;
    struct stat folder {};      // stat of finalPath's folder
};

// What one of the standard descriptors is.
struct StreamFacts {
    bool open = false;
    struct stat status {};
    int flags = 0;       // F_GETFL
    off_t offset = -1;   // where it stands; -1 where it cannot seek
    bool terminal = false;
};

struct TargetFacts {
    std::optional<NameFacts> output;   // OUTPUT by name; none for "-" or no OUTPUT
    std::optional<NameFacts> picture;  // --editor-png, when given
    std::optional<struct stat> input;  // INPUT's file (standard input's for "-"), when it exists
    StreamFacts standardOutput, standardError;
    uid_t user = 0;  // the effective user
};

TargetFacts gatherTargetFacts(const std::string& input, const std::string& output,
                              const std::string& picture);

struct Target {
    enum class Kind { None, StandardOutput, NewFile, RegularFile, Fifo, Device };
    Kind kind = Kind::None;
    std::string name;        // as given
    std::string role;        // "OUTPUT 'x'", "--editor-png 'x'", "standard output", for messages
    std::string finalPath;   // the file finally named (replaced, new, or opened directly)
    struct stat existing {};  // the replaced file, or the FIFO or device
    dev_t device = 0;        // what it is: the file, or for a new name its folder ...
    ino_t inode = 0;
    std::string newName;     // ... and its name there
    dev_t folderDevice = 0;  // the folder a replaced or new file is written in
    ino_t folderInode = 0;
    // Standard output: a pipe or socket (only streaming types), appending (only raw), and
    // where writing starts.
    bool pipe = false;
    bool appends = false;
    off_t offset = 0;
    bool terminal = false;

    bool replaced() const { return kind == Kind::NewFile || kind == Kind::RegularFile; }
    std::string label() const {
        return kind == Kind::StandardOutput ? "standard output" : "'" + name + "'";
    }
};

struct Targets {
    Target audio;
    Target picture;
    bool inputKnown = false;  // the input's file, which a sweep of leftovers never removes
    dev_t inputDevice = 0;
    ino_t inputInode = 0;
};

// Throws UsageError (exit 2) where the names make no sense together (a target is the input, the
// picture is the audio, OUTPUT is standard error's file, standard output is a terminal or has
// bytes past where it stands), ToolError (exit 1) where a target cannot be used.
Targets decideTargets(const std::string& input, const std::string& output,
                      const std::string& picture, const TargetFacts& facts);

// What the audio target takes once the output's format is chosen: only streaming types into a
// pipe, socket or FIFO, only raw samples appended. Throws UsageError.
void checkTargetTakes(const Target& target, int format);
