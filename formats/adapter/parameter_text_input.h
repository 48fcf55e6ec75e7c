// The way back from a display text to a normalised value, for hosts that let people type one.
#pragma once

#include <cstdint>
#include <optional>

// The switches take their two texts (any case). The others take a decimal number in the display's
// terms (Spread 50 is 0.5), optionally followed by the parameter's label; a number outside the
// parameter's range is refused. A text the display call wrote comes back as a value that the
// display call shows with that same text.
std::optional<float> parameterValueFromText(std::int32_t index, const char* text);
