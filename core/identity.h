// Who the product is, in every form a host, a description or a tool reads it. Every format, the
// generators of the descriptions and the tools read these; none writes them again. The build's
// output names (CMake) match the binary names below.
//
// Ids, URIs and the class id are stored by hosts in their sessions and scan caches: they never
// change.
#pragma once

#include <array>
#include <cstdint>

#include "core/identity_version.h"  // kVersionText, kVersionMajor/Minor/Patch (from CMake)

inline constexpr const char* kEffectName = "PektChorus";
inline constexpr const char* kVendorName = "Brannel Audio";
inline constexpr const char* kEffectDescription = "Stereo chorus with two or four modulated voices";

// VST 2: the effect's unique id ('PkCh') and the vendor version hosts show.
inline constexpr std::int32_t kVst2UniqueId = ('P' << 24) | ('k' << 16) | ('C' << 8) | 'h';
inline constexpr std::int32_t kVst2VendorVersion = 1000;

// CLAP: the plug-in's id.
inline constexpr const char* kClapId = "com.brannelaudio.pektchorus";

// LV2: the plug-in's and the UI's URIs.
inline constexpr const char* kLv2PluginUri = "urn:brannel-audio:pektchorus";
inline constexpr const char* kLv2UiUri = "urn:brannel-audio:pektchorus#ui";

// VST 3: the audio effect's class id, as the four 32-bit words of its FUID, in order.
inline constexpr std::array<std::uint32_t, 4> kVst3ClassId{0x71103CCFu, 0xC4974A9Fu, 0x92820D32u, 0xE0E88921u};

// Binaries: the VST 2 library (PektChorus.so, .dll), the CLAP module (PektChorus.clap) and the
// VST 3 bundle's library share the base name; the LV2 bundle holds two binaries.
inline constexpr const char* kBinaryBaseName = "PektChorus";
inline constexpr const char* kLv2BundleName = "PektChorus.lv2";
inline constexpr const char* kLv2DspBinary = "PektChorus.so";
inline constexpr const char* kLv2UiBinary = "PektChorus_ui.so";
