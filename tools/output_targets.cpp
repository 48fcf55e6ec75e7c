#include "tools/output_targets.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/output_format.h"
#include "tools/tool_error.h"

namespace {

std::string folderOf(const std::string& path) {
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : ".";
}

// The name a path's links lead to, followed one link at a time as strings (a link may point to
// a name not yet taken). Links into /proc that name no file ("pipe:[12]", "... (deleted)") end
// in a name that does not exist; the kernel's own lookup tells those apart.
void followLinks(const std::string& path, NameFacts& facts) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) {
            facts.finalPath = current;
            if (errno != ENOENT) facts.finalError = errno;
            return;
        }
        if (!S_ISLNK(status.st_mode)) {
            facts.finalPath = current;
            facts.finalExists = true;
            facts.finalStatus = status;
            return;
        }
        std::vector<char> target(
            static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4096) + 1);
        const ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            facts.finalError = errno;
            return;
        }
        const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
        current = next.is_absolute() ? next.string()
                                     : (std::filesystem::path(folderOf(current)) / next).string();
    }
    facts.finalError = ELOOP;
}

NameFacts gatherNameOnce(const std::string& path) {
    NameFacts facts;
    // O_PATH opens nothing for reading or writing (a FIFO does not wait, a device is not
    // touched), but the lookup follows links under every rule the kernel applies to open.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        facts.lookupError = errno;
    } else {
        if (fstat(fd, &facts.found) != 0) facts.lookupError = errno;
        close(fd);
    }
    if (facts.lookupError == 0 && S_ISREG(facts.found.st_mode) &&
        faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        facts.writeError = errno;
    }
    followLinks(path, facts);
    if (!facts.finalPath.empty()) {
        facts.folderFound = stat(folderOf(facts.finalPath).c_str(), &facts.folder) == 0 &&
                            S_ISDIR(facts.folder.st_mode);
    }
    return facts;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kernel's lookup and the name the links lead to are read one after the other. Another
// program that renames a file over that name in between (another render to the same OUTPUT)
// makes them name two files for a moment; a name that keeps changing, or a link to a file no
// name leads to, still disagrees after a few looks.
NameFacts gatherName(const std::string& path) {
    NameFacts facts = gatherNameOnce(path);
    for (int look = 0; look < 8; ++look) {
        const bool replacedMeanwhile = facts.lookupError == 0 && facts.finalExists &&
                                       S_ISREG(facts.found.st_mode) && S_ISREG(facts.finalStatus.st_mode) &&
                                       !sameFile(facts.found, facts.finalStatus);
        if (!replacedMeanwhile) break;
        facts = gatherNameOnce(path);
    }
    return facts;
}

StreamFacts gatherStream(int fd) {
    StreamFacts facts;
    facts.open = fstat(fd, &facts.status) == 0;
    if (!facts.open) return facts;
    facts.flags = fcntl(fd, F_GETFL);
    facts.offset = lseek(fd, 0, SEEK_CUR);
    facts.terminal = isatty(fd) != 0;
    return facts;
}

// A character device (the null device, a terminal) may be read and written by anyone at once.
bool sharedAsFile(const Target& target, const struct stat& file) {
    if (S_ISCHR(file.st_mode)) return false;
    switch (target.kind) {
        case Target::Kind::None:
        case Target::Kind::NewFile: return false;
        default: return target.device == file.st_dev && target.inode == file.st_ino;
    }
}

bool sameTarget(const Target& a, const Target& b) {
    if (a.kind == Target::Kind::None || b.kind == Target::Kind::None) return false;
    if (S_ISCHR(a.existing.st_mode) || S_ISCHR(b.existing.st_mode)) return false;
    const bool aNew = a.kind == Target::Kind::NewFile, bNew = b.kind == Target::Kind::NewFile;
    if (aNew != bNew) return false;
    return a.device == b.device && a.inode == b.inode && a.newName == b.newName;
}

Target standardOutputTarget(const std::string& name, const std::string& role, const StreamFacts& out) {
    Target target;
    target.kind = Target::Kind::StandardOutput;
    target.name = name;
    target.role = role;
    target.existing = out.status;
    target.device = out.status.st_dev;
    target.inode = out.status.st_ino;
    target.pipe = S_ISFIFO(out.status.st_mode) || S_ISSOCK(out.status.st_mode);
    target.appends = S_ISREG(out.status.st_mode) && out.flags != -1 && (out.flags & O_APPEND);
    target.offset = out.offset > 0 ? out.offset : 0;
    target.terminal = out.terminal;
    return target;
}

// Standard output as a target (once it is known not to be the input).
void refuseUnusableStandardOutput(const Target& target) {
    if (target.kind != Target::Kind::StandardOutput) return;
    if (target.terminal) {
        throw UsageError(target.label() + " is a terminal; redirect it to a file or a pipe");
    }
    // Writing from where the descriptor stands, a file's bytes past that point would stay after
    // the render's end, and a header that counts from the file's length would count them.
    if (S_ISREG(target.existing.st_mode) && !target.appends && target.existing.st_size > target.offset) {
        throw UsageError(target.label() + " is a file with " +
                         std::to_string(target.existing.st_size - target.offset) +
                         " bytes past where it stands, which the render would leave mixed with "
                         "its own; truncate it (>) or name OUTPUT");
    }
}

Target decideName(const std::string& name, const std::string& role, const NameFacts& facts,
                  const TargetFacts& all) {
    const auto refuse = [&](const std::string& reason) -> ToolError {
        return ToolError("cannot write '" + name + "': " + reason);
    };
    // A character device other than a terminal (the null device) is shared by anyone at once:
    // writing it by name is writing it through the descriptor.
    const auto isStream = [&](const StreamFacts& stream) {
        return stream.open && sameFile(facts.found, stream.status) &&
               (!S_ISCHR(facts.found.st_mode) || stream.terminal);
    };
    if (facts.lookupError == 0) {
        if (isStream(all.standardOutput)) {
            return standardOutputTarget(name, "standard output", all.standardOutput);
        }
        if (isStream(all.standardError)) {
            throw UsageError(role + " is standard error's file, where the tool's messages go");
        }
    } else if (facts.lookupError != ENOENT) {
        throw refuse(std::strerror(facts.lookupError));
    }
    if (facts.finalError != 0 && facts.lookupError != 0) throw refuse(std::strerror(facts.finalError));

    Target target;
    target.name = name;
    target.role = role;
    target.finalPath = facts.finalPath;
    target.folderDevice = facts.folder.st_dev;
    target.folderInode = facts.folder.st_ino;
    if (facts.lookupError == ENOENT) {
        if (facts.finalExists || !facts.folderFound) throw refuse(std::strerror(ENOENT));
        target.kind = Target::Kind::NewFile;
        target.device = facts.folder.st_dev;
        target.inode = facts.folder.st_ino;
        target.newName = std::filesystem::path(facts.finalPath).filename().string();
        return target;
    }
    const mode_t mode = facts.found.st_mode;
    target.existing = facts.found;
    target.device = facts.found.st_dev;
    target.inode = facts.found.st_ino;
    if (S_ISDIR(mode)) throw refuse("it is a folder");
    if (S_ISSOCK(mode)) throw refuse("it is a socket");
    if (S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode)) {
        target.kind = S_ISFIFO(mode) ? Target::Kind::Fifo : Target::Kind::Device;
        // Opened by the name the kernel resolves, whatever the links.
        target.finalPath = name;
        return target;
    }
    target.kind = Target::Kind::RegularFile;
    // The file is replaced, not written, but a user who may not write it may not replace it
    // either (root may), as cp refuses it.
    if (facts.writeError != 0) throw refuse(std::strerror(facts.writeError));
    // It is replaced by the name the links lead to, which must be the very file the kernel
    // reached: a link into /proc to a deleted file or another process's descriptor has none.
    if (!facts.finalExists || !sameFile(facts.finalStatus, facts.found)) {
        throw refuse("no name leads to the file it names (a deleted file, or a descriptor of "
                     "another program), so it cannot be replaced");
    }
    // A sticky folder lets only the file's or the folder's owner replace a file (root may).
    if (facts.folderFound && (facts.folder.st_mode & S_ISVTX) && all.user != 0 &&
        facts.found.st_uid != all.user && facts.folder.st_uid != all.user) {
        throw refuse(std::string(std::strerror(EPERM)) +
                     " (its folder is sticky, and only the owner of the file or of the folder "
                     "may replace it)");
    }
    return target;
}

}  // namespace

TargetFacts gatherTargetFacts(const std::string& input, const std::string& output,
                              const std::string& picture) {
    TargetFacts facts;
    facts.user = geteuid();
    facts.standardOutput = gatherStream(STDOUT_FILENO);
    facts.standardError = gatherStream(STDERR_FILENO);
    if (!output.empty() && output != "-") facts.output = gatherName(output);
    if (!picture.empty()) facts.picture = gatherName(picture);
    struct stat status {};
    if (input == "-" ? fstat(STDIN_FILENO, &status) == 0
                     : !input.empty() && stat(input.c_str(), &status) == 0) {
        facts.input = status;
    }
    return facts;
}

Targets decideTargets(const std::string& input, const std::string& output,
                      const std::string& picture, const TargetFacts& facts) {
    Targets targets;
    const std::string inputRole = input == "-" ? "standard input" : "'" + input + "'";
    if (facts.input) {
        targets.inputKnown = true;
        targets.inputDevice = facts.input->st_dev;
        targets.inputInode = facts.input->st_ino;
    }
    if (output == "-") {
        targets.audio = standardOutputTarget(output, "standard output", facts.standardOutput);
    } else if (facts.output) {
        targets.audio = decideName(output, "OUTPUT '" + output + "'", *facts.output, facts);
    }
    if (facts.picture) {
        targets.picture = decideName(picture, "--editor-png '" + picture + "'", *facts.picture, facts);
    }

    const Target& audio = targets.audio;
    if (facts.input && sharedAsFile(audio, *facts.input)) {
        if (input != "-" && output != "-" && audio.kind != Target::Kind::StandardOutput) {
            throw UsageError("OUTPUT '" + output + "' is the input file; it is never overwritten");
        }
        throw UsageError(audio.role + " is the input file (" + inputRole + "); it is never overwritten");
    }
    if (facts.input && sharedAsFile(targets.picture, *facts.input)) {
        throw UsageError(targets.picture.role + " is the input file (" + inputRole +
                         "); it is never overwritten");
    }
    if (sameTarget(audio, targets.picture)) {
        throw UsageError(targets.picture.role + " is the audio output (" + audio.role +
                         "); the picture needs a file of its own");
    }
    refuseUnusableStandardOutput(audio);
    refuseUnusableStandardOutput(targets.picture);
    return targets;
}

void checkTargetTakes(const Target& target, int format) {
    if (target.kind == Target::Kind::StandardOutput) {
        // Appending (>>) puts every write at the end, the header's completion too: only raw
        // samples, which have no header, come out whole.
        if (target.appends && (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW) {
            throw UsageError("standard output appends to a file (>>), where " +
                             typeNameOfFormat(format) +
                             " cannot complete its header; write it with > or name OUTPUT");
        }
        if (target.pipe && !formatStreams(format)) {
            throw UsageError("cannot write " + typeNameOfFormat(format) +
                             " to a pipe: libsndfile completes its header by seeking back; "
                             "name a type that streams with --type (au, raw, flac)");
        }
    }
    // Refused before the FIFO is opened, whose open waits for a reader.
    if (target.kind == Target::Kind::Fifo && !formatStreams(format)) {
        throw UsageError("cannot write " + typeNameOfFormat(format) + " into the FIFO " +
                         target.label() + ": libsndfile completes its header by seeking back; "
                         "name a type that streams with --type (au, raw, flac)");
    }
}
