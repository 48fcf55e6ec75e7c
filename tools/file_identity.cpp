#include "tools/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "tools/tool_error.h"

namespace {

struct OpenedFile {
    std::string role;  // how messages name it
    struct stat status;
};

// What a path or a standard stream is, or nothing when it does not exist yet.
std::optional<OpenedFile> look(const std::string& role, const std::string& path, int standardFd) {
    if (path.empty()) return std::nullopt;
    struct stat status {};
    const bool found = path == "-" ? fstat(standardFd, &status) == 0
                                   : stat(path.c_str(), &status) == 0;
    if (!found) return std::nullopt;
    return OpenedFile{role, status};
}

// A character device (the null device, a terminal) may be read and written by anyone at once.
bool sameFile(const std::optional<OpenedFile>& a, const std::optional<OpenedFile>& b) {
    return a && b && a->status.st_dev == b->status.st_dev && a->status.st_ino == b->status.st_ino &&
           !S_ISCHR(a->status.st_mode);
}

}  // namespace

void refuseSharedFiles(const std::string& input, const std::string& output,
                       const std::string& editorPicture) {
    const auto in = look(input == "-" ? "standard input" : "'" + input + "'", input, STDIN_FILENO);
    const auto out = look(output == "-" ? "standard output" : "OUTPUT '" + output + "'", output,
                          STDOUT_FILENO);
    const auto picture = look("--editor-png '" + editorPicture + "'", editorPicture, -1);
    if (sameFile(in, out)) {
        if (input != "-" && output != "-") {
            throw UsageError("OUTPUT '" + output + "' is the input file; it is never overwritten");
        }
        throw UsageError(out->role + " is the input file (" + in->role +
                         "); it is never overwritten");
    }
    if (sameFile(in, picture)) {
        throw UsageError(picture->role + " is the input file (" + in->role +
                         "); it is never overwritten");
    }
    if (sameFile(out, picture)) {
        throw UsageError(picture->role + " is the audio output (" + out->role +
                         "); the picture needs a file of its own");
    }
}
