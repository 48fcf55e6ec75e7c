// The built PektChorus.vst3 bundle's module, loaded once per test program, and an instance of its
// one class with the test host's handler.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/vst3/vst3_class.h"
#include "tests/support/vst3_test_host.h"

// PEKTCHORUS_VST3_BUNDLE_DIR names another copy of the bundle (the released one, for
// scripts/check-package).
inline std::string vst3BundlePath() {
    const char* other = std::getenv("PEKTCHORUS_VST3_BUNDLE_DIR");
    return other && *other ? other : PEKTCHORUS_VST3_BUNDLE;
}

inline const vst3_test::Module& vst3Module() {
    static const vst3_test::Module module(vst3_test::moduleInBundle(vst3BundlePath(), PEKTCHORUS_VST3_ARCH_FOLDER));
    return module;
}

struct Vst3Plugin {
    Vst3Plugin() : instance(vst3Module(), kVst3ClassUid) {}
    vst3_test::Instance instance;
};
