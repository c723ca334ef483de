// A fresh emulated reader with the default card, opened on USB, calls logged.
#pragma once

#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The default card (or `kind`) selected with vq_card and sector authenticated with key A of set 0.
    void selectAndAuth(int sector);
    // The names of the logged operations, in order.
    static std::vector<std::string> loggedOperations();

    int32_t h = 0;
    vqemu::CardId card = 0;
};
