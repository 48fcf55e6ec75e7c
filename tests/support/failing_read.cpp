// Loaded with LD_PRELOAD into the render tool: read() of one file fails with EIO once it
// reaches a given offset, as a failing disk or a dropped network share makes it fail.
// PEKT_FAILING_READ_FILE names the file (compared by device and inode), PEKT_FAILING_READ_AT
// the offset.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool isFailingFile(int fd) {
    const char* path = std::getenv("PEKT_FAILING_READ_FILE");
    struct stat failing {}, opened {};
    return path && stat(path, &failing) == 0 && fstat(fd, &opened) == 0 &&
           failing.st_dev == opened.st_dev && failing.st_ino == opened.st_ino;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    if (isFailingFile(fd)) {
        const char* at = std::getenv("PEKT_FAILING_READ_AT");
        const off_t position = lseek(fd, 0, SEEK_CUR);
        if (at && position >= 0 && position + static_cast<off_t>(count) > std::atoll(at)) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd, buffer, count);
}
