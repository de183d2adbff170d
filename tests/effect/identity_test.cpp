// The property resource as the host reads it from the module file, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/effect_identity.h"
#include "effect/effect_main.h"
#include "effect/sequence_data.h"
#include "host/module.h"
#include "host/pipl_reader.h"

namespace {

// The bytes of the .pipl section in the built module at the default path, as the host would load
// them.
std::vector<uint8_t> ModuleResource() {
    return host::ReadModuleSection(host::DefaultModulePath(), ".pipl");
}

// One expected property: its byte offset in the resource, its stored key, its declared data
// length, and the data bytes after its 16-byte header.
struct PropertyRow {
    size_t offset;
    const char* key_as_stored;  // the four-character code reversed, as it lies in memory
    uint32_t length;
    std::vector<uint8_t> data;  // including the fill bytes
};

// Copies four bytes into a native integer; the expected values assume a little-endian machine. The
// memcpy also serves offsets such as 2 and 6 that are not multiples of 4.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(PropertyResource, MatchesTheResourceTableByteForByte) {
    const std::vector<uint8_t> r = ModuleResource();
    ASSERT_EQ(r.size(), 282u);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(Le32(r, 2), 0u);
    // The count at offset 6 is 12, matching the twelve rows below.
    EXPECT_EQ(Le32(r, 6), 12u);

    const std::vector<PropertyRow> rows = {
        {10, "dnik", 4, {'T', 'K', 'F', 'e'}},
        {30, "eman", 8, {5, 'K', 'a', 'v', 'e', 'l', 0, 0}},
        {54, "gtac", 12, {8, 'T', 'o', 's', 'k', 'a', 'r', 'i', 'n', 0, 0, 0}},
        {82, "4668", 12, {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0}},
        {110, "RVPe", 4, {2, 0, 0, 0}},
        {130, "RVSe", 4, {13, 0, 27, 0}},
        {150, "REVe", 4, {0x00, 0xA6, 0x08, 0x00}},
        {170, "FNIe", 2, {0, 0, 0, 0}},
        {190, "OLGe", 4, {0x50, 0x84, 0x00, 0x02}},
        {210, "2LGe", 4, {0x00, 0x14, 0x80, 0x08}},
        {230,
         "ANMe",
         16,
         {14, 'T', 'o', 's', 'k', 'a', 'r', 'i', 'n', ' ', 'K', 'a', 'v', 'e', 'l', 0}},
        {262, "LFea", 4, {8, 0, 0, 0}},
    };
    // Each property is a 16-byte header (the same four-byte tag, the key, a zero word at +8, the
    // length at +12) followed by data padded to a multiple of 4. For example, the name at 30 has
    // length 8, so the next row starts at 30 + 16 + 8 = 54. The 2-byte row at 170 still takes 4
    // bytes, so the next starts at 190. The last, at 262, ends at 282, the resource size.
    for (const PropertyRow& row : rows) {
        SCOPED_TRACE(row.key_as_stored);
        EXPECT_EQ(std::string(r.begin() + row.offset, r.begin() + row.offset + 4), "MIB8");
        EXPECT_EQ(std::string(r.begin() + row.offset + 4, r.begin() + row.offset + 8),
                  row.key_as_stored);
        EXPECT_EQ(Le32(r, row.offset + 8), 0u);
        EXPECT_EQ(Le32(r, row.offset + 12), row.length);
        EXPECT_EQ(std::vector<uint8_t>(r.begin() + row.offset + 16,
                                       r.begin() + row.offset + 16 + row.data.size()),
                  row.data);
    }
}

// The parsed version and both flag words must equal the constants the effect itself reports, so
// the resource and the code cannot drift apart.
TEST(PropertyResource, ParsesToTheIdentityGlobalSetupAnswers) {
    const host::PropertyList list = host::ParsePropertyList(ModuleResource());
    EXPECT_EQ(list.version, EffectVersion);
    EXPECT_EQ(list.out_flags, EffectOutFlags);
    EXPECT_EQ(list.out_flags2, EffectOutFlags2);
    EXPECT_EQ(list.name, "Kavel");
    EXPECT_EQ(list.match_name, "Toskarin Kavel");
    EXPECT_EQ(list.entry_point, "EffectMain");
}

// Each case damages one field of a copy of the good resource. The parser must throw
// std::runtime_error with a message containing the expected fragment; a case that parses is
// reported as accepted.
TEST(PropertyResource, DamagedResourcesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = ModuleResource();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message_part;
    };
    std::vector<uint8_t> huge_length = good;
    // Bytes 22 and 25 are the low and high bytes of the first property's length word at 10 + 12.
    // With the others zero, the length becomes 0x7F0000FF.
    huge_length[10 + 12] = 0xFF;  // the kind property claims far more data than there is
    huge_length[10 + 15] = 0x7F;
    std::vector<uint8_t> wrong_vendor = good;
    // Offset 30 is the first byte of the second property's tag.
    wrong_vendor[30] = 'X';
    std::vector<uint8_t> long_name = good;
    // Offset 46 is the name's leading length byte (5 in the good resource), raised far past the
    // property's 8 data bytes.
    long_name[30 + 16] = 200;  // a name longer than its property
    std::vector<uint8_t> many_properties = good;
    // A count of 13 sends the parser looking for a thirteenth property after the twelfth ends at
    // the resource's last byte.
    many_properties[6] = 13;
    const std::vector<Case> cases = {
        {"empty", {}, "too short"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         "longer than the resource"},
        {"huge length", huge_length, "longer than the resource"},
        {"vendor", wrong_vendor, "vendor"},
        {"name length", long_name, "longer than its data"},
        {"count", many_properties, "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            host::ParsePropertyList(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// The registration export hands the host the identity and answers what the host answered.
struct SeenRegistration {
    PF_PluginDataPtr host = nullptr;
    std::string name, match_name, category, entry_point;
    A_long kind = 0, major = 0, minor = 0, reserved = 0;
    int calls = 0;
    PF_Err answer = PF_Err_NONE;
};

// Stands in for the host's registration callback. The host pointer is really a SeenRegistration,
// which records each argument and the number of calls, then returns the preset answer.
PF_Err RecordRegistration(PF_PluginDataPtr host, const A_u_char* name, const A_u_char* match_name,
                          const A_u_char* category, const A_u_char* entry_point, A_long kind,
                          A_long major, A_long minor, A_long reserved) {
    auto* seen = static_cast<SeenRegistration*>(host);
    seen->host = host;
    seen->name = reinterpret_cast<const char*>(name);
    seen->match_name = reinterpret_cast<const char*>(match_name);
    seen->category = reinterpret_cast<const char*>(category);
    seen->entry_point = reinterpret_cast<const char*>(entry_point);
    seen->kind = kind;
    seen->major = major;
    seen->minor = minor;
    seen->reserved = reserved;
    ++seen->calls;
    return seen->answer;
}

TEST(Registration, PassesTheIdentityOnceAndAnswersWhatTheHostAnswered) {
    // Success, out-of-memory and an arbitrary negative code. Each time, the export must call back
    // exactly once with the same identity and return the callback's answer unchanged.
    for (const PF_Err answer : {PF_Err{PF_Err_NONE}, PF_Err{PF_Err_OUT_OF_MEMORY}, PF_Err{-7}}) {
        SeenRegistration seen;
        seen.answer = answer;
        EXPECT_EQ(PluginDataEntryFunction(&seen, RecordRegistration, nullptr, "host", "1.0"),
                  answer);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.host, &seen);
        EXPECT_EQ(seen.name, "Kavel");
        EXPECT_EQ(seen.match_name, "Toskarin Kavel");
        EXPECT_EQ(seen.category, "Toskarin");
        EXPECT_EQ(seen.entry_point, "EffectMain");
        EXPECT_EQ(seen.kind, 0x65464B54);
        EXPECT_EQ(seen.major, 13);
        EXPECT_EQ(seen.minor, 27);
        EXPECT_EQ(seen.reserved, 8);
    }
}

TEST(SequenceData, FlatRecordBytes) {
    const std::array<uint8_t, 16> expected = {0x01, 0x54, 0x45, 0x4D, 0x50, 0x00, 0x00, 0x00,
                                              0x08, 0x00, 0x00, 0x00, 0x00, 0xA6, 0x08, 0x00};
    // Compared byte for byte, so any change to the record's layout or contents fails here.
    EXPECT_EQ(FlatSequenceData(), expected);
}

}  // namespace
