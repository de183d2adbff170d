// Global data, the sequence commands and global set-down, with the host's accounts.
#include <cstring>
#include <vector>

#include "effect/effect_identity.h"
#include "host_fixture.h"

namespace {

using GlobalDataTest = HostTest;
using SequenceDataTest = HostTest;

// Copies a handle's bytes out through the ledger. It reads the size first, then locks, copies and
// unlocks, so the lock count is back to zero before ExpectNothingOutstanding checks for handles
// still locked.
std::vector<uint8_t> Contents(PF_Handle handle) {
    auto& ledger = host::HandleLedger::Instance();
    const auto size = static_cast<size_t>(ledger.Size(handle));
    const auto* bytes = static_cast<const uint8_t*>(ledger.Lock(handle));
    std::vector<uint8_t> contents(bytes, bytes + size);
    ledger.Unlock(handle);
    return contents;
}

// The exact bytes that both flattening and the flattened copy must produce. It is compared whole,
// so any change to the flat record's layout must be made here too.
const std::vector<uint8_t> FlatRecord = {0x01, 0x54, 0x45, 0x4D, 0x50, 0x00, 0x00, 0x00,
                                         0x08, 0x00, 0x00, 0x00, 0x00, 0xA6, 0x08, 0x00};

// The out flags are checked both against fixed values and against the effect's resource, so a
// change to either side fails here. ExpectNothingOutstanding(1) allows for the global handle,
// which stays live until set-down.
TEST_F(GlobalDataTest, SetupAnswersTheIdentityAndRegistersForAPluginId) {
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    EXPECT_EQ(host_.LastOut().my_version, EffectVersion);
    EXPECT_EQ(host_.LastOut().out_flags, 0x2008450);
    EXPECT_EQ(host_.LastOut().out_flags2, 0x8801400);
    EXPECT_EQ(host_.LastOut().my_version, host_.Effect().Resource().version);
    EXPECT_EQ(host_.LastOut().out_flags, host_.Effect().Resource().out_flags);
    EXPECT_EQ(host_.LastOut().out_flags2, host_.Effect().Resource().out_flags2);
    ASSERT_NE(host_.GlobalData(), nullptr);
    EXPECT_EQ(host::Registrations().names, std::vector<std::string>{"Kavel"});
    AEGP_PluginID id;
    // memcpy is used because the vector's storage need not be aligned for AEGP_PluginID. It reads
    // only the first sizeof id bytes of the global data.
    std::memcpy(&id, Contents(host_.GlobalData()).data(), sizeof id);
    EXPECT_EQ(id, 17);
    ExpectNothingOutstanding(1);

    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    ExpectNothingOutstanding();
}

// Under the other application id, set-up still stores a 4-byte global handle but records no
// registration name.
TEST_F(GlobalDataTest, InTheOtherApplicationTheHandleIsStoredWithoutRegistering) {
    host_.SetApplId(PF_ApplId_PremierePro);
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_NE(host_.GlobalData(), nullptr);
    EXPECT_EQ(Contents(host_.GlobalData()).size(), 4u);
    EXPECT_TRUE(host::Registrations().names.empty());
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    ExpectNothingOutstanding();
}

// Each case builds its own host::Host, so an arranged failure never touches the fixture's host_.
// The "no lock" case answers PF_Err_NONE and still leaves no global data.
TEST_F(GlobalDataTest, FailuresLeaveNoGlobalDataAndNoHandle) {
    struct Case {
        const char* what;
        void (*arrange)();
        PF_Err answer;
    };
    const Case cases[] = {
        {"registration refused", [] { host::Registrations().fail_with = 7; }, 7},
        {"no handle", [] { host::HandleLedger::Instance().FailNthNew(1); },
         PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"no lock", [] { host::HandleLedger::Instance().FailNthLock(1); }, PF_Err_NONE},
        {"no utility suite",
         [] { host::SuiteRegistry::Instance().SetMissing(kAEGPUtilitySuite, true); },
         PF_Err_BAD_CALLBACK_PARAM},
        {"no handle suite",
         [] { host::SuiteRegistry::Instance().SetMissing(kPFHandleSuite, true); },
         PF_Err_BAD_CALLBACK_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Host host;
        c.arrange();
        EXPECT_EQ(host.Command(PF_Cmd_GLOBAL_SETUP), c.answer);
        EXPECT_EQ(host.GlobalData(), nullptr);
        EXPECT_EQ(host.LastOut().my_version, EffectVersion);  // written in every case
        // The arranged failure is cleared before set-down, so set-down runs with every suite,
        // handle and registration available and must still answer PF_Err_NONE.
        host::SuiteRegistry::Instance().ResetControls();
        host::HandleLedger::Instance().ResetCounts();
        host::Registrations() = host::RegistrationLog{};
        EXPECT_EQ(host.Command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        ExpectNothingOutstanding();
    }
}

// Sequence set-up gives a one-byte live handle holding 0. The three commands after it differ in
// which handles they create, replace or leave for the host.
TEST_F(SequenceDataTest, LiveDataFlattensIntoTheFixedRecord) {
    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
    const PF_Handle live = host_.SequenceData();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(Contents(live), std::vector<uint8_t>{0});

    // A flattened copy leaves the live data alive.
    ASSERT_EQ(host_.Command(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA), PF_Err_NONE);
    // The copy comes back in the out data as a new handle. The live handle in the host is not
    // replaced.
    const PF_Handle copy = host_.LastOut().sequence_data;
    ASSERT_NE(copy, live);
    EXPECT_EQ(Contents(copy), FlatRecord);
    EXPECT_TRUE(host::HandleLedger::Instance().IsLive(live));
    host::HandleLedger::Instance().Dispose(copy);  // the host keeps the copy

    // Flattening replaces and disposes the live data.
    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE);
    EXPECT_FALSE(host::HandleLedger::Instance().IsLive(live));
    EXPECT_EQ(Contents(host_.SequenceData()), FlatRecord);

    // After a load the host hands the record back; re-set-up makes fresh live data.
    const PF_Handle flat = host_.SequenceData();
    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_RESETUP), PF_Err_NONE);
    EXPECT_EQ(Contents(host_.SequenceData()), std::vector<uint8_t>{0});
    EXPECT_TRUE(host::HandleLedger::Instance().IsLive(flat));  // neither read nor disposed
    host::HandleLedger::Instance().Dispose(flat);

    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
    ExpectNothingOutstanding();
}

// Each case goes through Send with its own in and out data, so the handle handed in is either null
// or an empty one from NewEmpty. With null, flattening and copying answer INTERNAL_STRUCT_DAMAGED.
// With an empty handle they answer PF_Err_NONE. No case stores sequence data.
TEST_F(SequenceDataTest, MissingOrEmptyDataAndFailedAllocations) {
    struct Case {
        const char* what;
        PF_Cmd cmd;
        bool empty_handle;  // else null
        size_t fail_new;
        size_t fail_lock;
        PF_Err answer;
        bool stores;
    };
    const Case cases[] = {
        {"flatten null", PF_Cmd_SEQUENCE_FLATTEN, false, 0, 0, PF_Err_INTERNAL_STRUCT_DAMAGED,
         false},
        {"flatten empty", PF_Cmd_SEQUENCE_FLATTEN, true, 0, 0, PF_Err_NONE, false},
        {"copy null", PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, false, 0, 0,
         PF_Err_INTERNAL_STRUCT_DAMAGED, false},
        {"copy empty", PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, true, 0, 0, PF_Err_NONE, false},
        {"re-set-up null", PF_Cmd_SEQUENCE_RESETUP, false, 0, 0, PF_Err_NONE, false},
        {"re-set-up empty", PF_Cmd_SEQUENCE_RESETUP, true, 0, 0, PF_Err_NONE, false},
        {"set-up without handle", PF_Cmd_SEQUENCE_SETUP, false, 1, 0, PF_Err_OUT_OF_MEMORY, false},
        {"set-up without lock", PF_Cmd_SEQUENCE_SETUP, false, 0, 1, PF_Err_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PF_InData in = host_.MakeInData();
        PF_Handle given = c.empty_handle ? host::HandleLedger::Instance().NewEmpty() : nullptr;
        in.sequence_data = given;
        PF_OutData out{};
        host::HandleLedger::Instance().FailNthNew(c.fail_new);
        host::HandleLedger::Instance().FailNthLock(c.fail_lock);
        EXPECT_EQ(host_.Send(c.cmd, in, out), c.answer);
        EXPECT_EQ(out.sequence_data != nullptr, c.stores);
        // A handle the host handed in must be neither disposed nor replaced by the effect. The
        // test disposes it itself so the live count returns to where it started.
        if (given != nullptr) {
            EXPECT_TRUE(host::HandleLedger::Instance().IsLive(given));
            host::HandleLedger::Instance().Dispose(given);
        }
        host::HandleLedger::Instance().ResetCounts();
        ExpectNothingOutstanding();
    }
}

// For both flattening and copying, a failed allocation answers PF_Err_INTERNAL_STRUCT_DAMAGED and
// a failed lock answers PF_Err_NONE. In both cases the host keeps the same live handle.
TEST_F(SequenceDataTest, FlattenAndCopyFailuresKeepTheLiveData) {
    for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_GET_FLATTENED_SEQUENCE_DATA}) {
        ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
        const PF_Handle live = host_.SequenceData();
        host::HandleLedger::Instance().FailNthNew(1);
        EXPECT_EQ(host_.Command(cmd), PF_Err_INTERNAL_STRUCT_DAMAGED);
        host::HandleLedger::Instance().FailNthLock(1);
        EXPECT_EQ(host_.Command(cmd), PF_Err_NONE);
        EXPECT_EQ(host_.SequenceData(), live);
        EXPECT_TRUE(host::HandleLedger::Instance().IsLive(live));
        ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
        ExpectNothingOutstanding();
    }
}

// Global set-down disposes the sequence data as well and clears sequence_data in the out data.
// Without that, the sequence handle would stay live and ExpectNothingOutstanding would fail.
TEST_F(GlobalDataTest, SetdownDisposesGlobalAndSequenceData) {
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(host_.LastOut().sequence_data, nullptr);
    ExpectNothingOutstanding();

    // With neither global nor sequence data there is nothing to dispose.
    host::HandleLedger::Instance().ResetCounts();
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(host::HandleLedger::Instance().Counts().disposed, 0u);
}

}  // namespace

namespace {

// Without the utility callbacks, set-down answers PF_Err_BAD_CALLBACK_PARAM. It still disposes the
// global data but leaves the sequence handle live.
TEST_F(GlobalDataTest, SetdownWithoutUtilityCallbacksAnswers516AndStillDisposesGlobalData) {
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(host_.Command(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
    const PF_Handle sequence = host_.SequenceData();
    PF_InData in = host_.MakeInData();
    in.utils = nullptr;
    PF_OutData out{};
    EXPECT_EQ(host_.Send(PF_Cmd_GLOBAL_SETDOWN, in, out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_FALSE(host::HandleLedger::Instance().IsLive(host_.GlobalData()));
    ASSERT_TRUE(host::HandleLedger::Instance().IsLive(sequence));
    // Disposing the sequence handle here lets the outstanding-handle check pass.
    host::HandleLedger::Instance().Dispose(sequence);  // the host cleans up what it handed in
    ExpectNothingOutstanding();
}

}  // namespace
