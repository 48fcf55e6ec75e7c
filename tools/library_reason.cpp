#include "tools/library_reason.h"

#include <cstring>

std::string libraryReason(std::string text, const std::string& silentFailure) {
    for (const char* prefix : {"System error : ", "Error : "}) {
        if (text.starts_with(prefix)) text.erase(0, std::strlen(prefix));
    }
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    if (text.empty() || text == "No Error" || text == "Unspecified internal error") return silentFailure;
    return text;
}
