#pragma once
// A test with the module attached for its whole run and a private folder for
// its archives; checks at the end that nothing was left allocated or open.
#include "platform/FaultHooks.h"
#include "plugin/ModuleEntry.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorlend::testing {

class ModuleTest : public ::testing::Test {
protected:
    ModuleTest() : baselineBlocks_(platform::faults::LiveBlocks()) {}
    ~ModuleTest() override {
        platform::faults::Disarm();
        module_.reset();
        EXPECT_EQ(platform::faults::LiveBlocks(), baselineBlocks_) << "blocks left allocated";
        EXPECT_EQ(platform::faults::OpenFiles(), 0) << "files left open";
    }
    struct Session {
        ModuleSession module;
    };
    std::unique_ptr<Session> module_ = std::make_unique<Session>();
    TempDir dir_;

private:
    int32_t baselineBlocks_;
};

} // namespace quorlend::testing
