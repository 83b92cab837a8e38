// Test support: a fixture with the real kit started headless through its seam (dummy video and
// audio, software renderer, scripted keys and clock); scratch folders and small files come along.
#pragma once

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/support/headless_start.h"
#include "tests/support/test_files.h"

class HeadlessKitTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(StartHeadlessKit()); }
    void TearDown() override { EndMediaSystem(); }
};
