// The MPEG format numbers (and bit rate mode) libsndfile 1.1 added, for its older headers (Debian 11 has 1.0.31, and
// the release is built there). They are part of the library's interface, so the same program
// writes MP3 wherever the libsndfile it runs with can. tools/CMakeLists.txt includes this file
// only when <sndfile.h> lacks the names.
#pragma once

#define SF_FORMAT_MPEG 0x230000
#define SF_FORMAT_MPEG_LAYER_I 0x0080
#define SF_FORMAT_MPEG_LAYER_II 0x0081
#define SF_FORMAT_MPEG_LAYER_III 0x0082
#define SFC_SET_BITRATE_MODE 0x1305
#define SF_BITRATE_MODE_CONSTANT 0
