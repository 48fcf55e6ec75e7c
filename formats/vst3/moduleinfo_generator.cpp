// Writes the bundle's Contents/Resources/moduleinfo.json from the facts the factory answers, so
// hosts that read it need not load the library and it can never disagree with it. Run by the
// build:   pektchorus-vst3-moduleinfo FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "core/identity.h"
#include "formats/vst3/vst3_class.h"

namespace {

// The class id as the format writes it in text: the four words in hexadecimal, whatever the
// platform's byte order.
std::string classIdText() {
    std::string text;
    char word[9];
    for (std::uint32_t value : kVst3ClassId) {
        std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(value));
        text += word;
    }
    return text;
}

// Sub-categories are one string joined with '|'; the description lists them.
std::string subCategoryList() {
    std::string list, part;
    const std::string all = kVst3SubCategories;
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '|') {
            list += (list.empty() ? "" : ", ") + ("\"" + part + "\"");
            part.clear();
        } else {
            part += all[i];
        }
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pektchorus-vst3-moduleinfo FILE\n";
        return 2;
    }
    const std::string version = kVersionText;
    std::ofstream out(argv[1], std::ios::binary);
    out << "{\n"
        << "  \"Name\": \"" << kEffectName << "\",\n"
        << "  \"Version\": \"" << version << "\",\n"
        << "  \"Factory Info\": {\n"
        << "    \"Vendor\": \"" << kVendorName << "\",\n"
        << "    \"URL\": \"\",\n"
        << "    \"E-Mail\": \"\",\n"
        << "    \"Flags\": {\n"
        << "      \"Unicode\": true,\n"
        << "      \"Classes Discardable\": false,\n"
        << "      \"Component Non Discardable\": false\n"
        << "    }\n"
        << "  },\n"
        << "  \"Compatibility\": [],\n"
        << "  \"Classes\": [\n"
        << "    {\n"
        << "      \"CID\": \"" << classIdText() << "\",\n"
        << "      \"Category\": \"" << vst3::kAudioEffectCategory << "\",\n"
        << "      \"Name\": \"" << kEffectName << "\",\n"
        << "      \"Vendor\": \"" << kVendorName << "\",\n"
        << "      \"Version\": \"" << version << "\",\n"
        << "      \"SDKVersion\": \"" << kVst3SdkVersion << "\",\n"
        << "      \"Sub Categories\": [" << subCategoryList() << "],\n"
        << "      \"Class Flags\": 0,\n"
        << "      \"Cardinality\": " << vst3::kManyInstances << ",\n"
        << "      \"Snapshots\": []\n"
        << "    }\n"
        << "  ]\n"
        << "}\n";
    out.close();
    if (!out) {
        std::cerr << "pektchorus-vst3-moduleinfo: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
