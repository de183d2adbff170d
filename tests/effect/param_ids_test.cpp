/*
 * Tests the parameter id table: names looked up by id, parameter indices that equal the id plus
 * one, disk ids that are distinct and lie in 4..119, and the exact messages thrown for ids or
 * names not in the table. The last test makes first lookups from eight threads at once and counts
 * any answer that differs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "effect/custom_ui_params.h"
#include "effect/param_ids.h"

namespace {

// Runs `call` and returns the runtime_error message it throws, or "no failure" so a missing throw
// shows as a mismatch. Other exception types pass through.
template <class F>
std::string FailureMessage(F call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

TEST(ParamIds, NamesIndicesAndDiskIds) {
    EXPECT_EQ(ParamIdName(0), "NoiseGroupBegin");
    EXPECT_EQ(ParamIdName(85), "LinesGroupEnd");
    EXPECT_EQ(ParamIndex(ParamIdName(0)), 1);
    EXPECT_EQ(ParamIndex(ParamIdName(85)), 86);
    EXPECT_EQ(ParamIndex("Gradient"), 26);
    EXPECT_EQ(ParamIndex("LinesGradient"), 60);
    const struct {
        const char* name;
        A_long disk_id;
    } disk_ids[] = {{"NoiseGroupBegin", 14},
                    {"Evolution", 62},
                    {"Gradient", 49},
                    {"AlphaTreshold", 36},
                    {"LinesCroppingGroupEnd", 119},
                    {"AlphaRandomize", 93},
                    {"LinesAlphaNoiseGroupEnd", 92}};
    for (const auto& c : disk_ids) {
        EXPECT_EQ(ParamDiskId(c.name), c.disk_id) << c.name;
    }
}

TEST(ParamIds, EveryIdHasADistinctDiskIdInRangeAndIndexIdPlusOne) {
    std::set<A_long> seen;
    // Id 85 has a name and 86 throws, so this walks ids 0..85. Each disk id may appear once.
    for (A_long id = 0; id < MainParamsCount; ++id) {
        const std::string name = ParamIdName(id);
        EXPECT_EQ(ParamIndex(name), id + 1);
        const A_long disk_id = ParamDiskId(name);
        EXPECT_GE(disk_id, 4);
        EXPECT_LE(disk_id, 119);
        EXPECT_TRUE(seen.insert(disk_id).second) << name;
    }
}

TEST(ParamIds, FailuresCarryTheirMessages) {
    EXPECT_EQ(FailureMessage([] { ParamIdName(86); }), "Failed to get Id for section MainParams");
    EXPECT_EQ(FailureMessage([] { ParamIdName(-1); }), "Failed to get Id for section MainParams");
    // Lookups are exact: changed case, a trailing space and the empty name all fail.
    for (const std::string name : {"", "noisetype", "NoiseType ", "NOISETYPE"}) {
        EXPECT_EQ(FailureMessage([&] { ParamDiskId(name); }),
                  "Failed to find the disk ID for parameter id \"" + name + "\"");
        EXPECT_EQ(FailureMessage([&] { ParamIndex(name); }),
                  "Failed to find the parameter index for id \"" + name + "\"");
    }
}

TEST(ParamIds, ConcurrentFirstLookupsAgree) {
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Threads spin on `go` so their first lookups start together. Thread t takes ids t, t+3, t+6,
    // ..., so ids are shared between threads.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            while (!go) {
            }
            for (A_long id = t; id < MainParamsCount; id += 3) {
                if (ParamIndex(ParamIdName(id)) != id + 1) {
                    ++wrong;
                }
            }
            if (!IsCustomUiParam(26) || !IsCustomUiParam(60) || IsCustomUiParam(25)) {
                ++wrong;
            }
        });
    }
    go = true;
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
