// Writes the bundle's manifest.ttl and PektChorus.ttl from the parameter table, so the LV2
// description holds no second copy of a parameter or identity fact. Run by the build:
//   pektchorus-lv2-turtle BUNDLE_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/identity.h"
#include "dsp/parameter_table.h"
#include "formats/lv2/lv2_ports.h"

namespace {

// The shortest decimal that reads back as the same float, as hosts parse Turtle numbers into
// floats: a default written this way reaches the plug-in as exactly the float meant.
std::string shortestDecimal(float value) {
    char text[48];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    // The same digits without an exponent, and always with a decimal point, so every number
    // reads as a decimal (Turtle reads "25" as an integer, "2.5e+01" as a double).
    const int exponent = value == 0.0f ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(1, digits - 1 - exponent);
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The custom unit of a continuous parameter: the editor's read-out text and decimals.
std::string unitNode(const ParameterInfo& info) {
    const std::string symbol = info.readoutUnit;
    std::string label = symbol, render = "%." + std::to_string(info.readoutDecimals) + "f ";
    render += symbol == "%" ? "%%" : symbol;
    if (symbol == "%") label = "percent";
    else if (symbol == "ms") label = "milliseconds";
    else if (symbol == "Hz") label = "hertz";
    return "[ a units:Unit ; rdfs:label " + quoted(label) + " ; units:symbol " + quoted(symbol) +
           " ; units:render " + quoted(render) + " ]";
}

std::string controlPortText(std::int32_t index) {
    const ParameterInfo& info = parameterInfo(index);
    const char* symbol = lv2::portSymbol(index);
    const auto port = [&](float normalised) { return shortestDecimal(lv2::portFromNormalised(index, normalised)); };
    std::ostringstream out;
    out << "  [\n    a lv2:InputPort , lv2:ControlPort ;\n"
        << "    lv2:index " << lv2::controlPort(index) << " ;\n"
        << "    lv2:symbol " << quoted(symbol) << " ;\n";
    if (index == kBypass) {
        // The host's own bypass switch: 1 processes, 0 bypasses (through the effect's crossfade).
        out << "    lv2:name \"Enabled\" ;\n    lv2:designation lv2:enabled ;\n"
            << "    lv2:portProperty lv2:toggled ;\n";
    } else {
        out << "    lv2:name " << quoted(info.name) << " ;\n";
    }
    out << "    lv2:default " << port(info.defaultValue) << " ;\n";
    const float low = lv2::portFromNormalised(index, 0.0f), high = lv2::portFromNormalised(index, 1.0f);
    out << "    lv2:minimum " << shortestDecimal(std::fmin(low, high)) << " ;\n"
        << "    lv2:maximum " << shortestDecimal(std::fmax(low, high));
    if (isContinuousParameter(index)) {
        out << " ;\n    units:unit " << unitNode(info);
    } else if (index == kVoices) {
        out << " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n"
            << "    lv2:scalePoint [ rdfs:label " << quoted(info.offText) << " ; rdf:value " << port(0.0f) << " ] ,\n"
            << "      [ rdfs:label " << quoted(info.onText) << " ; rdf:value " << port(1.0f) << " ]";
    } else if (index == kStereoVoices) {
        out << " ;\n    lv2:portProperty lv2:toggled";
    }
    out << "\n  ]";
    return out.str();
}

std::string audioPortText(std::uint32_t index, bool input, bool left) {
    std::ostringstream out;
    const std::string side = left ? "left" : "right";
    out << "  [\n    a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "    lv2:index " << index << " ;\n"
        << "    lv2:symbol " << quoted((input ? "in_" : "out_") + side) << " ;\n"
        << "    lv2:name " << quoted(std::string(left ? "Left" : "Right") + (input ? " in" : " out")) << " ;\n"
        << "    pg:group <" << lv2::kPluginUri << (input ? "#in" : "#out") << "> ;\n"
        << "    lv2:designation pg:" << side << "\n  ]";
    return out.str();
}

const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

const char* const kGenerated = "# Generated by the build from the parameter table; do not edit.\n";

std::string manifest(int minorVersion, int microVersion) {
    std::ostringstream out;
    out << kGenerated << kPrefixes
        << "<" << lv2::kPluginUri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << lv2::kDspBinary << "> ;\n"
        << "  lv2:minorVersion " << minorVersion << " ;\n  lv2:microVersion " << microVersion << " ;\n"
        << "  rdfs:seeAlso <PektChorus.ttl> .\n\n"
        << "<" << lv2::kUiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << lv2::kUiBinary << "> ;\n"
        << "  rdfs:seeAlso <PektChorus.ttl> .\n";
    return out.str();
}

std::string description(int minorVersion, int microVersion) {
    const std::string uri = lv2::kPluginUri;
    std::ostringstream out;
    out << kGenerated << kPrefixes
        << "<" << uri << "#in>\n  a pg:InputGroup , pg:StereoGroup ;\n  lv2:symbol \"in\" ;\n  lv2:name \"Input\" .\n\n"
        << "<" << uri << "#out>\n  a pg:OutputGroup , pg:StereoGroup ;\n  lv2:symbol \"out\" ;\n"
        << "  lv2:name \"Output\" ;\n  pg:source <" << uri << "#in> .\n\n"
        << "<" << uri << ">\n  a lv2:Plugin , lv2:ChorusPlugin , doap:Project ;\n"
        << "  doap:name " << quoted(kEffectName) << " ;\n"
        << "  doap:maintainer [ foaf:name " << quoted(kVendorName) << " ] ;\n"
        << "  lv2:minorVersion " << minorVersion << " ;\n  lv2:microVersion " << microVersion << " ;\n"
        // Every feature is optional, so the simplest hosts load it. No latency port: it has none.
        << "  lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "  pg:mainInput <" << uri << "#in> ;\n  pg:mainOutput <" << uri << "#out> ;\n"
        << "  ui:ui <" << lv2::kUiUri << "> ;\n"
        << "  lv2:port\n"
        << audioPortText(lv2::kInputLeft, true, true) << " ,\n"
        << audioPortText(lv2::kInputRight, true, false) << " ,\n"
        << audioPortText(lv2::kOutputLeft, false, true) << " ,\n"
        << audioPortText(lv2::kOutputRight, false, false);
    for (std::int32_t index = 0; index < kNumParameters; ++index) out << " ,\n" << controlPortText(index);
    out << " .\n\n";

    // The editor: an X11 window inside the host's, idle from the host, the host's scale.
    out << "<" << lv2::kUiUri << ">\n  a ui:X11UI ;\n"
        << "  lv2:requiredFeature ui:idleInterface , ui:parent ;\n"
        << "  lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , opts:options , urid:map ;\n"
        << "  lv2:extensionData ui:idleInterface ;\n"
        << "  opts:supportedOption ui:scaleFactor ;\n"
        << "  ui:portNotification";
    for (std::int32_t index = 0; index < kNumParameters; ++index) {
        const char* symbol = lv2::portSymbol(index);
        out << (index ? " ,\n" : "\n") << "    [ ui:plugin <" << uri << "> ; lv2:symbol " << quoted(symbol)
            << " ; ui:protocol ui:floatProtocol ]";
    }
    out << " .\n";
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pektchorus-lv2-turtle BUNDLE_FOLDER\n";
        return 2;
    }
    // LV2 versions: an even, non-zero minor and an even micro mark a release. Every release
    // version of the project maps to a larger pair than the one before.
    const int lv2Minor = 2 * (1000 * kVersionMajor + kVersionMinor);
    const int lv2Micro = 2 * kVersionPatch;
    const std::string folder = argv[1];
    if (!writeFile(folder + "/manifest.ttl", manifest(lv2Minor, lv2Micro)) ||
        !writeFile(folder + "/PektChorus.ttl", description(lv2Minor, lv2Micro))) {
        std::cerr << "pektchorus-lv2-turtle: cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}
