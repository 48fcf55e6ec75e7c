// The host's display text of a parameter at a normalised value: the switch texts, or the shown
// number through float2string. Writes at most kParameterTextCapacity bytes, terminator included;
// an index outside the table leaves the text untouched.
#pragma once

#include <cstdint>

void parameterDisplayText(std::int32_t index, float value, char* text);
