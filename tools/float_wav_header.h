// Float WAV headers every reader takes whole. libsndfile writes a float WAV's fmt chunk in 16
// bytes, without the extension-size field a format other than integer PCM must carry; sox
// warns of it ("wave header missing extended part of fmt chunk"), and libsndfile offers no
// other float header that sox reads without a warning (its WAVE_FORMAT_EXTENSIBLE draws the
// same warning from sox). The header libsndfile writes without a PEAK chunk holds a padding
// chunk before the data, so the field (0: no extension) is made room for by taking two bytes
// from the padding: nothing else moves, the samples stay where they were, bit for bit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

inline constexpr std::size_t kFloatWavHeaderBytes = 96;

// Rewrites, in place, the header of a WAV written at `start` in fd: a float fmt chunk of 16
// bytes followed by fact and PAD chunks becomes one of 18 bytes and a PAD chunk two bytes
// shorter. Any other header is left as it is. The header's first bytes are read from the file,
// or given as they were written (a descriptor open for writing only). Returns "" or the reason
// a read or write failed.
std::string completeFloatWavHeader(int fd, off_t start = 0, std::string written = {});

// The same on a header in memory (at least its first 96 bytes); false where it does not have
// the layout above.
bool completeFloatWavHeaderBytes(std::string& header);
