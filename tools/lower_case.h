// ASCII lower case, for names compared in any case: parameter names, extensions, types.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
