// The built PektChorus.clap, loaded once per test program, and an instance of it with its own
// test host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/clap_test_host.h"

// PEKTCHORUS_CLAP_FILE names another build of it (the released one, for scripts/check-package).
inline const ClapLibrary& clapLibrary() {
    static const ClapLibrary library([] {
        const char* other = std::getenv("PEKTCHORUS_CLAP_FILE");
        return std::string(other && *other ? other : PEKTCHORUS_CLAP_PATH);
    }());
    return library;
}

struct ClapPlugin {
    explicit ClapPlugin(ClapHostOffers offers = ClapHostOffers()) : host(offers), instance(clapLibrary(), host) {}
    ClapTestHost host;
    ClapInstance instance;
};
