// A host session that manages gradient values only as a host does: through the effect's
// arbitrary-data callbacks. Every test ends with every value disposed and nothing held.
#pragma once

#include <string>
#include <vector>

#include "flat_records.h"
#include "gradient/gradient.h"
#include "host/arbitrary_data.h"
#include "host_fixture.h"

class GradientHostTest : public HostTest {
  protected:
    void TearDown() override {
        EXPECT_EQ(values_.LiveValues(), 0u) << "gradient values not disposed";
        ExpectNothingOutstanding();
        HostTest::TearDown();
    }

    // A value holding exactly the flat form's stops, as when a project is opened.
    PF_ArbitraryH Make(const std::vector<FlatStop>& stops) {
        const std::vector<uint8_t> bytes = EncodeFlat(stops);
        PF_ArbitraryH value = nullptr;
        EXPECT_EQ(values_.Unflatten(bytes.data(), static_cast<A_u_long>(bytes.size()), &value),
                  PF_Err_NONE);
        return value;
    }
    std::vector<uint8_t> Bytes(PF_ArbitraryH value) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(values_.FlattenToBytes(value, bytes), PF_Err_NONE);
        return bytes;
    }
    std::vector<FlatStop> Stops(PF_ArbitraryH value) { return DecodeFlat(Bytes(value)); }
    std::string Text(PF_ArbitraryH value) {
        std::string text;
        EXPECT_EQ(values_.PrintToText(value, text), PF_Err_NONE);
        return text;
    }
    void Dispose(PF_ArbitraryH value) { EXPECT_EQ(values_.Dispose(value), PF_Err_NONE); }

    host::ArbitraryData values_{host_, reinterpret_cast<void*>(GradientRefcon)};
};

inline const std::vector<FlatStop> WhiteToWhite = {{0.0f, 1, 1, 1, 1, 1}, {1.0f, 1, 1, 1, 1, 1}};
inline const std::vector<FlatStop> BlackToWhite = {{0.0f, 1, 0, 0, 0, 1}, {1.0f, 1, 1, 1, 1, 1}};
