// libsndfile's file access through the tool's own functions, where its own would hide a fault:
// writes whose failure it forgets (an encoder's last bytes at close, on a full disk), and
// standard input read as a pipe, whose first bytes it cannot read twice.
#pragma once

#include <sndfile.h>

#include <string>

// A seekable descriptor (a file or a device) written to from `base` on, where standard output
// stood: libsndfile's positions count from there, so a header is completed where it was
// written. The first failed write's errno is kept, so a fault no return value reports is still
// seen before the output is committed.
struct DescriptorSink {
    int fd = -1;
    int error = 0;
    sf_count_t base = 0;
    // A copy of the first bytes as written (headerBytes of them are kept), for a header to be
    // completed where the descriptor cannot be read back.
    std::string head;
    std::size_t headerBytes = 0;
};
SF_VIRTUAL_IO descriptorSinkIo();

// A file read through the tool's own access, so that a failed read (EIO) is known: libsndfile's
// decoders take it for the end of their data.
struct DescriptorSource {
    int fd = -1;
    int error = 0;
    // The length is given as unknown (an endless stream), so a decoder that would stop at an
    // estimate of the length reads on to the real end.
    bool lengthUnknown = false;
    sf_count_t furthest = 0;  // the furthest byte read
};
SF_VIRTUAL_IO descriptorSourceIo();

// A pipe read from start to end, whose beginning is kept so that libsndfile may seek back into
// the header it has read (the FLAC decoder starts over from the first byte); a seek forward
// reads and drops what lies between. The length reported is that of an endless stream.
struct PipeSource {
    int fd = -1;
    std::string kept;          // the first bytes read, up to kKeptBytes
    sf_count_t position = 0;   // where libsndfile reads
    sf_count_t consumed = 0;   // how much of the pipe has been read
    int error = 0;
    static constexpr std::size_t kKeptBytes = 1 << 20;
};
SF_VIRTUAL_IO pipeSourceIo();
