// The Windows build renders the same bits as this one. scripts/windows runs the Windows test host
// under wine, which writes its renders, then this test with PEKTCHORUS_WINDOWS_RENDER naming their
// folder; without it the test is skipped, so a stale render never fails an ordinary run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/plugin_host.h"
#include "tests/support/reference_render.h"

namespace {

std::vector<float> readFloats(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace

TEST(WindowsRender, MatchesLinuxBitForBit) {
    const char* folder = std::getenv("PEKTCHORUS_WINDOWS_RENDER");
    if (!folder || !*folder) GTEST_SKIP() << "PEKTCHORUS_WINDOWS_RENDER is not set (scripts/windows sets it)";
    for (const RenderScenario& scenario : kRenderScenarios) {
        SCOPED_TRACE(scenario.name);
        PluginInstance plugin;
        ASSERT_TRUE(plugin);
        const std::vector<float> linuxRender = renderScenario(plugin.effect(), scenario);
        const std::vector<float> windowsRender = readFloats(std::string(folder) + "/" + scenario.name + ".f32");
        ASSERT_EQ(windowsRender.size(), linuxRender.size()) << "missing or short Windows render";
        for (std::size_t i = 0; i < linuxRender.size(); ++i) {
            // Bit patterns, so that a NaN or a signed zero counts as a difference too.
            std::uint32_t a, b;
            std::memcpy(&a, &linuxRender[i], sizeof a);
            std::memcpy(&b, &windowsRender[i], sizeof b);
            ASSERT_EQ(a, b) << "first difference at frame " << i / 2 << (i % 2 ? " right" : " left")
                            << ": Linux " << linuxRender[i] << ", Windows " << windowsRender[i];
        }
    }
}
