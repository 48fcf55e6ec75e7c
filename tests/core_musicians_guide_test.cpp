// The README's guide for musicians states what the parameter table, the editor's read-outs and
// the programs say: each control's range and new-instance value as the editor shows them, each
// switch's texts, and the programs' names.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/chorus_program.h"
#include "dsp/parameter_table.h"
#include "editor/text_converters.h"

namespace {

// The guide: from its heading to the next section's.
std::string guideSection() {
    std::ifstream file(PEKTCHORUS_README);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    const std::size_t start = text.find("\n## Playing through it\n");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A table row's cells, without the outer bars.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> result;
    std::stringstream parts(row.substr(1));
    std::string cell;
    while (std::getline(parts, cell, '|')) result.push_back(trimmed(cell));
    return result;
}

// The words of a cell: its runs of letters and digits.
std::vector<std::string> words(const std::string& cell) {
    std::vector<std::string> result(1);
    for (char c : cell) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            result.back() += c;
        } else if (!result.back().empty()) {
            result.emplace_back();
        }
    }
    return result;
}

// Each parameter's rows in the guide's tables: those whose first cell names it as a word.
std::map<int, std::vector<std::vector<std::string>>> rowsByParameter(const std::string& guide) {
    std::map<int, std::vector<std::vector<std::string>>> rows;
    std::stringstream lines(guide);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::vector<std::string> row = cells(line);
        for (int index = 0; index < kNumParameters; ++index)
            for (const std::string& word : words(row.front()))
                if (word == parameterInfo(index).name) rows[index].push_back(row);
    }
    return rows;
}

std::string readout(int index, float value) {
    char text[kReadoutTextCapacity] = {};
    switch (index) {
        case kMix:
        case kSpread: percentStringConvert(value, text); break;
        case kDelay: delayStringConvert(value, text); break;
        case kDepth: depthStringConvert(value, text); break;
        default: rateStringConvert(value, text); break;
    }
    return text;
}

std::string code(const std::string& text) { return "`" + text + "`"; }

TEST(MusiciansGuide, EachParameterHasOneRowWithTheEditorsRangeAndDefault) {
    const std::string guide = guideSection();
    ASSERT_FALSE(guide.empty()) << "no section '## Playing through it' in " << PEKTCHORUS_README;
    const auto rows = rowsByParameter(guide);
    for (int index = 0; index < kNumParameters; ++index) {
        const ParameterInfo& info = parameterInfo(index);
        SCOPED_TRACE(info.name);
        if (rows.count(index) == 0 || rows.at(index).size() != 1 || rows.at(index).front().size() < 4) {
            ADD_FAILURE() << "not one row of four cells names " << info.name;
            continue;
        }
        const std::vector<std::string>& row = rows.at(index).front();
        if (isContinuousParameter(index)) {
            EXPECT_EQ(row[1], code(readout(index, 0.0f)) + " to " + code(readout(index, 1.0f)));
            EXPECT_EQ(row[2], code(readout(index, info.defaultValue)));
        } else {
            EXPECT_EQ(row[1], code(info.offText) + " or " + code(info.onText));
            EXPECT_EQ(row[2], code(switchIsOnByDefault(index) ? info.onText : info.offText));
        }
        EXPECT_FALSE(row[3].empty()) << "what it does to the sound";
    }
}

TEST(MusiciansGuide, ProgramsAreCountedAndNamedAsTheHostSeesThem) {
    const std::string guide = guideSection();
    const std::string name = ChorusProgram().name;
    for (const std::string& text :
         {"Programs: " + std::to_string(kNumPrograms) + ", all named " + code(name),
          code(name + " 1") + " to " + code(name + " " + std::to_string(kNumPrograms))}) {
        EXPECT_NE(guide.find(text), std::string::npos) << "the guide lacks: " << text;
    }
}

}  // namespace
