// Where the first MPEG audio stream of a file ends by its own length tag (the Xing or Info
// frame LAME writes): a decoder stops there, so a second stream joined after it (cat a.mp3
// b.mp3) would go unread without a word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The byte offset just past the first stream, counted from the file's start (an ID3v2 tag
// before it included), from the file's first bytes (64 KiB are plenty); nothing where the
// first frame carries no length tag with a byte count.
std::optional<std::int64_t> taggedStreamEnd(const std::string& head);

// Whether the bytes found at a stream's end begin another stream (an ID3v2 tag or a frame).
bool startsAnotherStream(const std::string& bytes);
