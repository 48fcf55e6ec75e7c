// The built PektChorus.clap, loaded once per test program, and an instance of it with its own
// test host.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/clap_test_host.h"

inline const ClapLibrary& clapLibrary() {
    static const ClapLibrary library(PEKTCHORUS_CLAP_PATH);
    return library;
}

struct ClapPlugin {
    explicit ClapPlugin(ClapHostOffers offers = ClapHostOffers()) : host(offers), instance(clapLibrary(), host) {}
    ClapTestHost host;
    ClapInstance instance;
};
