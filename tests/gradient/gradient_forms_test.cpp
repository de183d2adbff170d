// The flattened form that projects store, as the host saves and restores values.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "gradient_host_fixture.h"

namespace {

using FlatForm = GradientHostTest;

// Narrows each int to a byte, so the expected forms can be written as byte lists.
std::vector<uint8_t> Hex(std::initializer_list<int> bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(FlatForm, EmptyValueIsFourZeroBytes) {
    PF_ArbitraryH value = Make({});
    A_u_long size = 0;
    ASSERT_EQ(values_.FlatSize(value, &size), PF_Err_NONE);
    // Only the count, zero, with no records after it.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(Bytes(value), Hex({0, 0, 0, 0}));
    Dispose(value);
}

TEST_F(FlatForm, NewValueIsTheFixedFiftyTwoBytes) {
    PF_ArbitraryH value = nullptr;
    ASSERT_EQ(values_.New(&value), PF_Err_NONE);
    // 4 + 24 * 2 = 52: the count, then two records of six 4-byte fields each, least significant
    // byte first.
    const std::vector<uint8_t> expected =
        Hex({0x02, 0, 0,    0,                       // count
             0,    0, 0,    0,    0x01, 0, 0,    0,  // 0.0, sin
             0,    0, 0x80, 0x3F, 0,    0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
             0,    0, 0x80, 0x3F, 0x01, 0, 0,    0,  // 1.0, sin
             0,    0, 0x80, 0x3F, 0,    0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F});
    EXPECT_EQ(Bytes(value), expected);
    Dispose(value);
}

TEST_F(FlatForm, FlattenIntoAWrongSizeAnswers512AndLeavesTheBuffer) {
    PF_ArbitraryH value = Make(BlackToWhite);
    // BlackToWhite flattens to exactly 52 bytes; one short, one over and zero are all refused.
    for (const A_u_long size : {51u, 53u, 0u}) {
        // Bigger than any size tried and filled with 0xAB, so any write, even past the size given,
        // shows.
        std::vector<uint8_t> buffer(64, 0xAB);
        EXPECT_EQ(values_.Flatten(value, size, buffer.data()), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xAB)) << size;
    }
    Dispose(value);
}

// What restoring leaves in the new value for data that are whole, short or odd.
struct UnflattenCase {
    const char* name;
    std::vector<uint8_t> data;
    PF_Err err;
    std::vector<FlatStop> stops;
};
void PrintTo(const UnflattenCase& c, std::ostream* os) {
    *os << c.name;
}

class Unflatten : public GradientHostTest, public ::testing::WithParamInterface<UnflattenCase> {};

TEST_P(Unflatten, LeavesTheExpectedValue) {
    const UnflattenCase& c = GetParam();
    // Exactly sized, so that any read beyond the data shows under AddressSanitizer.
    auto data = std::make_unique<uint8_t[]>(c.data.size());
    std::copy(c.data.begin(), c.data.end(), data.get());
    PF_ArbitraryH value = nullptr;
    EXPECT_EQ(values_.Unflatten(data.get(), static_cast<A_u_long>(c.data.size()), &value), c.err);
    // Even when restoring fails, the out-handle keeps the new value, holding the default or the
    // records read so far.
    ASSERT_NE(value, nullptr) << "the new value stays in the out-handle";
    EXPECT_EQ(Stops(value), c.stops);
    Dispose(value);
}

const FlatStop Red{0.25f, 0, 1, 0, 0, 1};
// Mode 5 and a zero alpha, values outside the defaults, so each field is seen to come through.
const FlatStop Odd{0.75f, 5, 0.5f, 0.25f, 0.125f, 0.0f};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}
std::vector<uint8_t> WithTail(std::vector<uint8_t> bytes) {
    // Seven bytes, too few for another 24-byte record.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    return bytes;
}

// Whole records read before the data end are kept; a count whose 4 bytes are not all there leaves
// the default. Cut at 28 = 4 + 24 keeps exactly Red; at 51 Odd is one byte short and dropped; a
// count of 0x7FFFFFFF reads both records, then meets the end. Negative counts give no stops and no
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unflatten,
    ::testing::Values(
        UnflattenCase{"Whole", EncodeFlat({Red, Odd}), PF_Err_NONE, {Red, Odd}},
        UnflattenCase{"OutOfOrderIsSorted", EncodeFlat({Odd, Red}), PF_Err_NONE, {Red, Odd}},
        UnflattenCase{"SamePositionLaterRecordWins",
                      EncodeFlat({Red, {0.25f, 2, 0, 1, 0, 1}}),
                      PF_Err_NONE,
                      {{0.25f, 2, 0, 1, 0, 1}}},
        UnflattenCase{
            "BytesAfterTheLastRecordIgnored", WithTail(EncodeFlat({Red})), PF_Err_NONE, {Red}},
        UnflattenCase{"CountZero", WithTail(EncodeFlat({}, 0)), PF_Err_NONE, {}},
        UnflattenCase{"CountNegative", EncodeFlat({}, -5), PF_Err_NONE, {}},
        UnflattenCase{"ThreeBytesKeepTheDefault", Hex({2, 0, 0}), PF_Err_INTERNAL_STRUCT_DAMAGED,
                      WhiteToWhite},
        UnflattenCase{"NoBytes", {}, PF_Err_INTERNAL_STRUCT_DAMAGED, WhiteToWhite},
        UnflattenCase{"SecondRecordCutKeepsTheFirst",
                      Cut(EncodeFlat({Red, Odd}), 28),
                      PF_Err_INTERNAL_STRUCT_DAMAGED,
                      {Red}},
        UnflattenCase{"LastByteMissing",
                      Cut(EncodeFlat({Red, Odd}), 51),
                      PF_Err_INTERNAL_STRUCT_DAMAGED,
                      {Red}},
        UnflattenCase{"HugeCountEndsAtTheData",
                      EncodeFlat({Red, Odd}, 0x7FFFFFFF),
                      PF_Err_INTERNAL_STRUCT_DAMAGED,
                      {Red, Odd}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlatForm, NullDataIsRefused) {
    PF_ArbitraryH value = nullptr;
    // 52 is the size a whole two-stop form would have, so the null pointer alone is refused; the
    // value still holds the default.
    EXPECT_EQ(values_.Unflatten(nullptr, 52, &value), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(Stops(value), WhiteToWhite);
    Dispose(value);
}

// Random values with any mode, any float (-0, infinities, subnormals) survive save and restore
// bit for bit, and the bytes come back in ascending order of position.
TEST_F(FlatForm, RandomValuesRoundTripBitForBit) {
    // Fixed seed, so a failing round repeats the same way.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
    std::uniform_int_distribution<int32_t> any_mode(std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max());
    const float specials[] = {-0.0f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::max(), -1e-30f};
    for (int round = 0; round < 200; ++round) {
        // Keyed by position, so positions are unique and the map iterates them ascending; equal
        // positions would merge on restore.
        std::map<float, FlatStop> stops;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const float position = unit(random);
            const int32_t mode =
                random() % 2 ? any_mode(random) : static_cast<int32_t>(random() % 3);
            float channels[4];
            for (float& channel : channels) {
                // About one channel in eight is a special: -0, infinity, the smallest subnormal,
                // the largest float or -1e-30.
                channel = random() % 8 == 0 ? specials[random() % 5] : unit(random);
            }
            stops[position] =
                FlatStop{position, mode, channels[0], channels[1], channels[2], channels[3]};
        }
        std::vector<FlatStop> ascending;
        for (const auto& [position, stop] : stops) {
            ascending.push_back(stop);
        }
        std::vector<FlatStop> shuffled = ascending;
        // Made from a shuffled order, so the ascending bytes show the value itself sorts its
        // stops.
        std::shuffle(shuffled.begin(), shuffled.end(), random);

        PF_ArbitraryH value = Make(shuffled);
        const std::vector<uint8_t> bytes = Bytes(value);
        EXPECT_EQ(bytes, EncodeFlat(ascending)) << "round " << round;
        // Restoring the saved bytes gives a value that compares equal and saves the same.
        PF_ArbitraryH restored = Make(DecodeFlat(bytes));
        PF_ArbCompareResult result = -1;
        EXPECT_EQ(values_.Compare(value, restored, &result), PF_Err_NONE);
        EXPECT_EQ(result, PF_ArbCompare_EQUAL);
        EXPECT_EQ(Bytes(restored), bytes);
        Dispose(value);
        Dispose(restored);
    }
}

}  // namespace
