// The output's libsndfile format: its type from --type, the output's extension or the input,
// and its sample format from --bits and --encoding or the tool's own preference for float.
#pragma once

#include <sndfile.h>

#include <string>

#include "tools/render_options.h"

struct SampleFormatRequest {
    std::string type;  // an extension without the dot; empty: from the output's name
    int bits = 0;      // 0: the tool's choice
    SampleEncoding encoding = SampleEncoding::Default;
};

// An extension names exactly the type written: one the tool does not know, or a type libsndfile
// cannot write with these channels and rate, is refused (UsageError) with the list of
// extensions that work. Without an extension the input's type is kept. Samples are 32-bit float
// where the type holds them, else the input's sample format or the nearest one the type takes;
// a request the type cannot hold is refused.
int chooseOutputFormat(int inputFormat, int channels, int sampleRate, const std::string& outputPath,
                       const SampleFormatRequest& request = {});

// The extensions of the types libsndfile writes with these channels and rate, "wav, aiff, ...".
std::string writableExtensions(int channels, int sampleRate);

// What a type's header can describe: its length fields' size.
enum class SizeLimit { None, Bytes32, Bytes24, Frames36 };

// The most frames a format's header describes for this many channels, or 0 for no limit.
sf_count_t largestFramesOfFormat(int format, int channels);

// How a render of a given length is written. A WAV too long for its 32-bit lengths becomes RF64
// (its 64-bit form); one of unknown length is RF64 that libsndfile writes as plain WAV while it
// stays small enough. Other types that cannot describe the render are refused (UsageError) when
// the length is known, else the render stops with an error where it passes the limit.
struct LengthPlan {
    int format = 0;
    bool downgradeWhenSmall = false;  // SFC_RF64_AUTO_DOWNGRADE
    sf_count_t frameLimit = 0;        // 0: none to watch while writing
};
// frames: the render's length, 0 when it is not known before the render ends.
LengthPlan planForLength(int format, int channels, sf_count_t frames);

// "the WAV type can describe at most N frames of 2 channels", for messages.
std::string lengthLimitText(int format, int channels);

// False for a type whose header libsndfile completes only by seeking back (WAV, AIFF ...), so
// it cannot go into a pipe or FIFO.
bool formatStreams(int format);

// The largest sample an integer format stores without clipping, as a float sample; 0 for a
// format that holds samples beyond full scale (float, double) or shapes them itself (lossy
// codecs).
float clipLimitOfFormat(int format);

// "WAV", "FLAC" ... for messages.
std::string typeNameOfFormat(int format);
