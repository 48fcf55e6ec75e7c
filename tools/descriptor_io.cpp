#include "tools/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

DescriptorSink& sinkOf(void* data) { return *static_cast<DescriptorSink*>(data); }
PipeSource& sourceOf(void* data) { return *static_cast<PipeSource*>(data); }

// Reads until count bytes or the end, keeping the errno of the first failure in `error`.
sf_count_t readFully(int fd, char* out, sf_count_t count, int& error) {
    sf_count_t got = 0;
    while (got < count) {
        const ssize_t now = read(fd, out + got, static_cast<std::size_t>(count - got));
        if (now < 0 && errno == EINTR) continue;
        if (now < 0 && error == 0) error = errno;
        if (now <= 0) break;
        got += now;
    }
    return got;
}

// Reads from the pipe itself until count bytes or its end.
sf_count_t readPipe(PipeSource& source, char* out, sf_count_t count) {
    const sf_count_t got = readFully(source.fd, out, count, source.error);
    source.consumed += got;
    return got;
}

// Reads at the current position: the kept bytes first, then the pipe.
sf_count_t readSource(PipeSource& source, char* out, sf_count_t count) {
    sf_count_t got = 0;
    const auto kept = static_cast<sf_count_t>(source.kept.size());
    if (source.position < kept) {
        got = std::min(count, kept - source.position);
        std::memcpy(out, source.kept.data() + source.position, static_cast<std::size_t>(got));
        source.position += got;
    }
    if (got < count && source.position == source.consumed) {
        const sf_count_t now = readPipe(source, out + got, count - got);
        if (source.kept.size() == static_cast<std::size_t>(source.position) &&
            source.kept.size() < PipeSource::kKeptBytes) {
            const auto room = PipeSource::kKeptBytes - source.kept.size();
            source.kept.append(out + got, std::min(static_cast<std::size_t>(now), room));
        }
        source.position += now;
        got += now;
    }
    return got;
}

}  // namespace

SF_VIRTUAL_IO descriptorSinkIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) -> sf_count_t {
        struct stat status {};
        const DescriptorSink& sink = sinkOf(data);
        return fstat(sink.fd, &status) == 0 ? std::max<sf_count_t>(0, status.st_size - sink.base) : -1;
    };
    io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
        const DescriptorSink& sink = sinkOf(data);
        const off_t at = lseek(sink.fd, whence == SEEK_SET ? offset + sink.base : offset, whence);
        return at < 0 ? at : at - sink.base;
    };
    io.read = [](void* out, sf_count_t count, void* data) -> sf_count_t {
        const ssize_t got = read(sinkOf(data).fd, out, static_cast<std::size_t>(count));
        return got < 0 ? 0 : got;
    };
    io.write = [](const void* in, sf_count_t count, void* data) -> sf_count_t {
        DescriptorSink& sink = sinkOf(data);
        const char* bytes = static_cast<const char*>(in);
        if (sink.headerBytes > 0) {
            const off_t at = lseek(sink.fd, 0, SEEK_CUR) - sink.base;
            if (at >= 0 && static_cast<std::size_t>(at) < sink.headerBytes) {
                const auto from = static_cast<std::size_t>(at);
                const auto length = std::min<std::size_t>(sink.headerBytes - from, static_cast<std::size_t>(count));
                if (sink.head.size() < from + length) sink.head.resize(from + length, '\0');
                sink.head.replace(from, length, bytes, length);
            }
        }
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t now = write(sink.fd, bytes + done, static_cast<std::size_t>(count - done));
            if (now < 0 && errno == EINTR) continue;
            if (now <= 0) {
                if (sink.error == 0) sink.error = now < 0 ? errno : ENOSPC;
                break;
            }
            done += now;
        }
        return done;
    };
    io.tell = [](void* data) -> sf_count_t {
        const off_t at = lseek(sinkOf(data).fd, 0, SEEK_CUR);
        return at < 0 ? at : at - sinkOf(data).base;
    };
    return io;
}

SF_VIRTUAL_IO descriptorSourceIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* data) -> sf_count_t {
        const DescriptorSource& source = *static_cast<DescriptorSource*>(data);
        if (source.lengthUnknown) return SF_COUNT_MAX / 4;
        struct stat status {};
        return fstat(source.fd, &status) == 0 ? status.st_size : -1;
    };
    io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
        return lseek(static_cast<DescriptorSource*>(data)->fd, offset, whence);
    };
    io.read = [](void* out, sf_count_t count, void* data) -> sf_count_t {
        DescriptorSource& source = *static_cast<DescriptorSource*>(data);
        const sf_count_t got = readFully(source.fd, static_cast<char*>(out), count, source.error);
        const off_t at = lseek(source.fd, 0, SEEK_CUR);
        if (at > source.furthest) source.furthest = at;
        return got;
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* data) -> sf_count_t {
        return lseek(static_cast<DescriptorSource*>(data)->fd, 0, SEEK_CUR);
    };
    return io;
}

SF_VIRTUAL_IO pipeSourceIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void*) -> sf_count_t { return SF_COUNT_MAX / 4; };
    io.seek = [](sf_count_t offset, int whence, void* data) -> sf_count_t {
        PipeSource& source = sourceOf(data);
        if (whence == SEEK_END) return -1;
        const sf_count_t target = whence == SEEK_SET ? offset : source.position + offset;
        if (target < 0) return -1;
        // Back only into what was kept; forward by reading through the pipe.
        if (target <= source.position) {
            if (target != source.position && target > static_cast<sf_count_t>(source.kept.size()))
                return -1;
            source.position = target;
            return target;
        }
        char scrap[4096];
        while (source.position < target) {
            const sf_count_t want = std::min<sf_count_t>(sizeof scrap, target - source.position);
            if (readSource(source, scrap, want) < want) return -1;
        }
        return source.position;
    };
    io.read = [](void* out, sf_count_t count, void* data) -> sf_count_t {
        return readSource(sourceOf(data), static_cast<char*>(out), count);
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* data) -> sf_count_t { return sourceOf(data).position; };
    return io;
}
