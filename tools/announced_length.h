// How many frames an input's header announces. libsndfile trims the count of a cut-off WAV or
// AIFF file to what is there and says so only in its log, so the log is read to tell a user
// that the file ended early.
#pragma once

#include <sndfile.h>

#include <string>

// The frame count the header announces: the count in the log where libsndfile notes that a
// data chunk is longer than the file, else info.frames; 0 where the header states no length.
sf_count_t announcedFramesFromLog(const std::string& log, const SF_INFO& info);

// Bytes of one frame for the sample formats stored plainly, or 0 (compressed, companded ...).
long long bytesPerFrameOfFormat(int format, int channels);

// Whether libsndfile only estimated the frame count: an MPEG stream without the tag that states
// its length is measured from its size and its first frame's bit rate, which another frame's
// rate makes wrong. A shorter file than estimated is then no sign of truncation.
bool lengthIsEstimated(const std::string& log, const SF_INFO& info);
