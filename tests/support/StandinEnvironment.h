#pragma once

#include "StandinProcess.h"

#include <gtest/gtest.h>

// One stand-in service for every test of an executable: started before the first test, with the
// client's variables (base URLs and LUMENHARBOR_CA_CERTS) exported before any NetworkManager
// exists, since the first one reads the CA file. Register it with
// ::testing::AddGlobalTestEnvironment(new StandinEnvironment).
class StandinEnvironment : public ::testing::Environment {
public:
    // The running stand-in; null outside the environment's lifetime.
    static StandinProcess* instance;

    void SetUp() override;
    void TearDown() override;
};
