// A host session for one test, with the process-wide accounts brought to a known state.
#pragma once

#include <gtest/gtest.h>

#include "host/base_suites.h"
#include "host/handle_ledger.h"
#include "host/host.h"
#include "host/suite_registry.h"
#include "sdk/AE_EffectSuites.h"
#include "sdk/AE_GeneralPlug.h"

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host::SuiteRegistry::Instance().ResetControls();
        host::SuiteRegistry::Instance().ResetCounts();
        host::HandleLedger::Instance().ResetCounts();
        host::Registrations() = host::RegistrationLog{};
        live_at_start_ = host::HandleLedger::Instance().Counts().live;
    }
    void TearDown() override {
        host::SuiteRegistry::Instance().ResetControls();
        host::HandleLedger::Instance().ResetCounts();
    }

    // Nothing taken from the host is still out, but the `kept` handles the host holds.
    void ExpectNothingOutstanding(size_t kept = 0) {
        const host::HandleCounts counts = host::HandleLedger::Instance().Counts();
        EXPECT_EQ(counts.live, live_at_start_ + kept) << "handles still live";
        EXPECT_EQ(counts.locked_now, 0u) << "handles still locked";
        EXPECT_EQ(counts.misuses, 0u) << "unknown, doubly disposed or unlocked handles";
        EXPECT_EQ(host::SuiteRegistry::Instance().Outstanding(), 0u) << "suites not released";
    }

    host::Host host_;
    size_t live_at_start_ = 0;
};
