// tests/support/StatusTest.h
//
// Test fixtures that start every test from a clean message status: the
// global status is cleared before each test and again after it, so that
// what one test leaves there cannot pass or fail the next. DirTest adds a
// private temporary folder and a status of the test's own.
//
// Failure: a DirTest whose folder could not be made stops before the test
// body runs.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "toolkit/core/KtStatus.h"

namespace kttest {

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override { KtGlobalStatus.clear(); }
    void TearDown() override { KtGlobalStatus.clear(); }
};

class DirTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        ASSERT_TRUE(dir.ok());
    }
    TempDir dir;
    KtStatus status;
};

}  // namespace kttest
