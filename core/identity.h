// The product's names as hosts read them, shared by the plug-in and the tools that check or
// draw them.
#pragma once

inline constexpr const char* kEffectName = "PektChorus";
inline constexpr const char* kVendorName = "Brannel Audio";
