// A saved state as every format writes it, with program 5 and values unlike the defaults, and
// the streams a load must refuse, for the state tests of the formats that exchange these bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"

inline std::vector<std::uint8_t> programFiveState() {
    std::vector<std::uint8_t> bytes = {'P', 'k', 'C', 'h', 1, 0, 0, 0, 5, 0, 0, 0};
    const float values[kNumParameters] = {0.6f, 0.8f, 0.2f, 0.4f, 0.65f, 0.7f, 1.0f, 0.0f, 1.0f};
    for (float value : values) {
        std::uint8_t b[4];
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// A stream a load must refuse without a trace: its bytes, and with failAt at 0 or more, the
// stream reports an error once that many bytes were read (handed over 16 bytes at a time).
struct MalformedState {
    std::string what;
    std::vector<std::uint8_t> bytes;
    long failAt = -1;
};

inline std::vector<MalformedState> malformedStates() {
    const std::vector<std::uint8_t> good = programFiveState();
    std::vector<MalformedState> cases;
    for (std::size_t size = 0; size < good.size(); size += 7)
        cases.push_back({"cut to " + std::to_string(size), {good.begin(), good.begin() + static_cast<long>(size)}});
    cases.push_back({"cut by one byte", {good.begin(), good.end() - 1}});
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte more", longer});
    std::vector<std::uint8_t> tag = good;
    tag[0] = 'X';
    cases.push_back({"another tag", tag});
    std::vector<std::uint8_t> version = good;
    version[4] = 2;
    cases.push_back({"a later version", version});
    std::vector<std::uint8_t> program = good;
    program[8] = 16;
    cases.push_back({"program 16", program});
    std::vector<std::uint8_t> value = good;
    value[12 + 4 * kRate2 + 3] = 0x7f;  // a huge value
    cases.push_back({"value out of range", value});
    std::vector<std::uint8_t> notANumber = good;
    const std::uint32_t nanBits = 0x7fc00000u;
    std::memcpy(notANumber.data() + 12 + 4 * kMix, &nanBits, 4);
    cases.push_back({"value not a number", notANumber});
    cases.push_back({"stream error half way", good, 24});
    cases.push_back({"stream error at once", good, 0});
    return cases;
}
