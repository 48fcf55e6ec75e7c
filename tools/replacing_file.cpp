#include "tools/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/stop_signals.h"
#include "tools/tool_error.h"

namespace {

// Said by the temporary file's name, so that a user who finds one knows whose it is.
constexpr const char* kTemporaryMark = ".pektchorus-render-";
constexpr std::size_t kRandomLetters = 6;  // mkstemp's XXXXXX

std::string folderOf(const std::string& path) {
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : ".";
}

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The hidden name's start, up to the random letters: ".NAME.pektchorus-render-", with NAME cut
// short where the whole would be longer than a name may be.
std::string temporaryPrefix(const std::string& finalPath) {
    const std::string name = fileNameOf(finalPath);
    const std::size_t room = NAME_MAX - 1 - std::strlen(kTemporaryMark) - kRandomLetters;
    std::string prefix = ".";
    prefix += name.substr(0, room);
    prefix += kTemporaryMark;
    return prefix;
}

// The file a path finally names, following symbolic links (which may point to a name not yet
// taken). Throws ToolError for a loop of links or a path that cannot be looked at.
std::string followLinks(const std::string& path, struct stat& status, bool& exists) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        if (lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
            }
            exists = false;
            return current;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return current;
        }
        std::vector<char> target(
            static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1);
        const ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
        const std::filesystem::path next(
            std::string(target.data(), static_cast<std::size_t>(length)));
        current = next.is_absolute() ? next.string()
                                     : (std::filesystem::path(folderOf(current)) / next).string();
    }
    throw ToolError("cannot write '" + path + "': too many levels of symbolic links");
}

}  // namespace

OutputTarget resolveOutputTarget(const std::string& path) {
    OutputTarget target;
    target.name = path;
    bool exists = false;
    target.finalPath = followLinks(path, target.existing, exists);
    const mode_t mode = target.existing.st_mode;
    if (!exists) {
        target.kind = OutputTarget::Kind::NewFile;
    } else if (S_ISREG(mode)) {
        target.kind = OutputTarget::Kind::RegularFile;
        // The file is replaced, not written, but a user who may not write it may not replace
        // it either (root may).
        if (faccessat(AT_FDCWD, target.finalPath.c_str(), W_OK, AT_EACCESS) != 0) {
            throw ToolError("cannot write " + target.label() + ": " + std::strerror(errno));
        }
    } else if (S_ISDIR(mode)) {
        throw ToolError("cannot write " + target.label() + ": it is a folder");
    } else if (S_ISSOCK(mode)) {
        throw ToolError("cannot write " + target.label() + ": it is a socket");
    } else {
        target.kind = S_ISFIFO(mode) ? OutputTarget::Kind::Fifo : OutputTarget::Kind::Device;
    }
    return target;
}

std::string temporaryNamePattern(const std::string& finalPath) {
    return (std::filesystem::path(folderOf(finalPath)) / temporaryPrefix(finalPath)).string() +
           std::string(kRandomLetters, 'X');
}

void removeLeftoverTemporaryFiles(const std::string& finalPath) {
    const std::string folder = folderOf(finalPath);
    const std::string prefix = temporaryPrefix(finalPath);
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomLetters) continue;
        const std::string path = (std::filesystem::path(folder) / name).string();
        // A living render holds a lock on its file for as long as it writes it.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(path.c_str());
        }
        close(fd);
    }
    closedir(listing);
}

ReplacingFile::ReplacingFile(const OutputTarget& target, int stopSlot)
    : target(target), stopSlot(stopSlot) {
    if (target.replaced()) {
        openTemporary();
        return;
    }
    fd = open(target.finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw ToolError("cannot write " + target.label() + ": " + std::strerror(errno));
}

void ReplacingFile::openTemporary() {
    removeLeftoverTemporaryFiles(target.finalPath);
    const std::string folder = folderOf(target.finalPath);
    const std::string pattern = temporaryNamePattern(target.finalPath);
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');
    {
        // A stop signal between creating the file and naming it to the handler would leave it.
        StopSignalsHeld held;
        fd = mkostemp(temporaryName.data(), O_CLOEXEC);
        if (fd >= 0) {
            temporaryPath = temporaryName.data();
            setFileToRemoveOnStop(stopSlot, temporaryPath);
            flock(fd, LOCK_EX);
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw ToolError("cannot write " + target.label() + ": cannot create a file in its folder '" +
                            folder + "' (" + std::strerror(error) +
                            "); the output is written there first and moved into place when "
                            "complete, so the folder must be writable");
        }
        throw ToolError("cannot write " + target.label() + ": " + std::strerror(error));
    }

    if (target.kind == OutputTarget::Kind::RegularFile) {
        // The replaced file's owner (only root may give a file away) and permission bits; the
        // owner first, as a change of owner clears the set-id bits.
        const struct stat& existing = target.existing;
        if (geteuid() == 0 && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
            if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
                const std::string reason = std::strerror(errno);
                discard();
                throw ToolError("cannot write " + target.label() + ": cannot keep its owner: " + reason);
            }
        }
        fchmod(fd, existing.st_mode & 07777);
    } else {
        // mkstemp makes the file private; give it the mode a newly created file would have.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::commit() {
    // The lock stays on a copy of the descriptor until the rename, so no other render takes
    // the finished file for a leftover.
    const int lockKeeper = temporaryPath.empty() ? -1 : dup(fd);
    std::string failure = close(fd) != 0 ? std::strerror(errno) : "";
    fd = -1;
    if (failure.empty() && !temporaryPath.empty()) {
        StopSignalsHeld held;
        if (std::rename(temporaryPath.c_str(), target.finalPath.c_str()) == 0) {
            temporaryPath.clear();
            setFileToRemoveOnStop(stopSlot, "");
        } else {
            failure = std::strerror(errno);
        }
    }
    if (lockKeeper >= 0) close(lockKeeper);
    if (!failure.empty()) {
        discard();
        throw ToolError("cannot write " + target.label() + ": " + failure);
    }
}

void ReplacingFile::discard() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temporaryPath.empty()) {
        StopSignalsHeld held;
        unlink(temporaryPath.c_str());
        temporaryPath.clear();
        setFileToRemoveOnStop(stopSlot, "");
    }
}
