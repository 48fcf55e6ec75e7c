#include "tools/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/stop_signals.h"
#include "tools/tool_error.h"

namespace {

// Said by the temporary file's name, so that a user who finds one knows whose it is.
constexpr const char* kTemporaryMark = ".pektchorus-render-";
constexpr std::size_t kRandomLetters = 6;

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

std::string randomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLetters] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(clock());
        for (std::size_t i = 0; i < kRandomLetters; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string letters;
    for (const unsigned char byte : bytes) letters += kLetters[byte % (sizeof kLetters - 1)];
    return letters;
}

// Removes the temporary files of renders to the same name that were killed: those no living
// render holds its lock on. The input's file is never one of them, whatever its name.
void removeLeftovers(int folder, const std::string& prefix, const KeptFile& input) {
    const int listingFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0) close(listingFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomLetters) continue;
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        const bool isInput = fstat(fd, &status) == 0 && input.known &&
                             status.st_dev == input.device && status.st_ino == input.inode;
        // A living render holds a lock on its file for as long as it writes it.
        if (!isInput && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlinkat(folder, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(listing);
}

}  // namespace

ReplacingFile::ReplacingFile(const Target& target, int stopSlot, const KeptFile& input)
    : target(target), stopSlot(stopSlot) {
    if (target.kind == Target::Kind::StandardOutput) {
        fd = dup(STDOUT_FILENO);
        if (fd < 0) throw ToolError("cannot write standard output: " + std::string(std::strerror(errno)));
        return;
    }
    if (target.replaced()) {
        openTemporary(input);
        return;
    }
    fd = open(target.finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw ToolError("cannot write " + target.label() + ": " + std::strerror(errno));
}

void ReplacingFile::openTemporary(const KeptFile& input) {
    const std::string folderPath = folderOf(target.finalPath);
    finalName = fileNameOf(target.finalPath);
    folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    if (folder < 0 || fstat(folder, &status) != 0) {
        throw ToolError("cannot write " + target.label() + ": " + std::strerror(errno));
    }
    // The folder decided on, not one renamed or linked into its place since. (The file itself
    // may have been replaced meanwhile, by another render to the same name.)
    if (status.st_dev != target.folderDevice || status.st_ino != target.folderInode) {
        throw ToolError("cannot write " + target.label() + ": its folder changed while the render began");
    }

    // Sweeps and creations in one folder take turns, so no sweep sees a temporary file between
    // its creation and its lock.
    flock(folder, LOCK_EX);
    const std::string prefix = temporaryPrefix(target.finalPath);
    removeLeftovers(folder, prefix, input);
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::string name = prefix + randomLetters();
        // A stop signal between creating the file and naming it to the handler would leave it.
        StopSignalsHeld held;
        fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temporaryName = name;
            setFileToRemoveOnStop(stopSlot, folder, temporaryName);
            flock(fd, LOCK_EX);
        }
        error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    flock(folder, LOCK_UN);
    if (fd < 0) {
        if (error == EACCES || error == EPERM || error == EROFS) {
            throw ToolError("cannot write " + target.label() + ": cannot create a file in its folder '" +
                            folderPath + "' (" + std::strerror(error) +
                            "); the output is written there first and moved into place when "
                            "complete, so the folder must be writable");
        }
        throw ToolError("cannot write " + target.label() + ": " + std::strerror(error));
    }

    if (target.kind == Target::Kind::RegularFile) {
        keepWhatTheFileHad();
    } else {
        // The temporary file is private; give it the mode a newly created file would have.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
}

// The replaced file's owner (only root may give a file away), group (where the user belongs to
// it), permission bits, extended attributes and ACL: the owner first, as a change of owner
// clears the set-id bits, the ACL last, as it sets the group bits.
void ReplacingFile::keepWhatTheFileHad() {
    const struct stat& existing = target.existing;
    if (geteuid() == 0) {
        if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
            fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            const std::string reason = std::strerror(errno);
            discard();
            throw ToolError("cannot write " + target.label() + ": cannot keep its owner: " + reason);
        }
    } else if (existing.st_gid != getegid() && fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        lost.push_back("its group " + std::to_string(existing.st_gid) + " (" + std::strerror(errno) + ")");
    }
    fchmod(fd, existing.st_mode & 07777);

    const std::string path = target.finalPath;
    std::vector<char> names(static_cast<std::size_t>(std::max<ssize_t>(0, llistxattr(path.c_str(), nullptr, 0))));
    const ssize_t length = names.empty() ? 0 : llistxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
        const std::string name = names.data() + at;
        at += name.size() + 1;
        // The system gives a new file its own security label.
        if (name.starts_with("security.")) continue;
        std::vector<char> value(static_cast<std::size_t>(std::max<ssize_t>(0, lgetxattr(path.c_str(), name.c_str(), nullptr, 0))));
        const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 || fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            const std::string what = name == "system.posix_acl_access"    ? "its ACL"
                                     : name == "system.posix_acl_default" ? "its default ACL"
                                                                          : "its attribute " + name;
            lost.push_back(what + " (" + std::strerror(errno) + ")");
        }
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
    if (folder >= 0) close(folder);
}

void ReplacingFile::commit() {
    // The lock stays on a copy of the descriptor until the rename, so no other render takes
    // the finished file for a leftover.
    const int lockKeeper = temporaryName.empty() ? -1 : dup(fd);
    std::string failure = close(fd) != 0 ? std::strerror(errno) : "";
    fd = -1;
    if (failure.empty() && !temporaryName.empty()) {
        StopSignalsHeld held;
        if (renameat(folder, temporaryName.c_str(), folder, finalName.c_str()) == 0) {
            temporaryName.clear();
            setFileToRemoveOnStop(stopSlot, -1, "");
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
    if (!temporaryName.empty()) {
        StopSignalsHeld held;
        unlinkat(folder, temporaryName.c_str(), 0);
        temporaryName.clear();
        setFileToRemoveOnStop(stopSlot, -1, "");
    }
}
