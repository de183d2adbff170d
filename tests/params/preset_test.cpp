// Presets: values saved keyed by disk id and loaded back unchanged; a bad file changes nothing.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base64.h"
#include "host/preset.h"
#include "params_fixture.h"

namespace {

// Each preset test begins from a finished set-up, so values can be set and saved by name.
class PresetTest : public ParamsTest {
  protected:
    void SetUp() override {
        ParamsTest::SetUp();
        ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    }

    // The values mix plain values with keyframes (LinesCount keyed at 0 and 2 s, LinesGradient
    // keyed at 0 and 1 s), so a round trip must carry both kinds.
    void SetSomeValues(host::Instance& instance) {
        instance.SetNumber("Scale", 250);
        instance.SetPopup("ColorizeMode", 3);
        instance.SetAngle("Evolution", -90.5);
        instance.SetCheckbox("LinesVisible", true);
        instance.SetNumber("Seed", 77);
        instance.SetNumber("ReflectionScale", 0.3);
        instance.SetNumber("LinesCount", 5, 0.0);
        instance.SetNumber("LinesCount", 50, 2.0);
        instance.SetGradient("Gradient",
                             "Gradient t 0 edge  r 0.1 g 0.2 b 0.3 a 1 t 0.333333 linear  r 1 g 0 "
                             "b 0 a 0.5 t 1 sin  r 0 g 0 b 1 a 1");
        instance.SetGradient("LinesGradient", "Gradient t 0 sin  r 1 g 0 b 0 a 1", 0.0);
        instance.SetGradient("LinesGradient", "Gradient t 1 sin  r 0 g 1 b 0 a 1", 1.0);
    }

    // Every value as the host shows it, at a few times.
    std::vector<std::string> Shown(const host::Instance& instance) {
        std::vector<std::string> shown;
        for (PF_ParamIndex index = 1; index <= instance.Count(); ++index) {
            for (const double seconds : {0.0, 0.5, 1.0, 3.0}) {
                shown.push_back(instance.ValueText(index, seconds));
            }
        }
        return shown;
    }
};

TEST_F(PresetTest, ASavedPresetLoadsBackIdentically) {
    SetSomeValues(instance_);
    const std::string saved = host::PresetText(instance_);

    // A second host and instance share no state with the first, so only the saved text can carry
    // the values across.
    host::Host other_host;
    host::Instance other(other_host);
    ASSERT_EQ(other.Setup(), PF_Err_NONE);
    host::ApplyPresetText(other, saved);
    // Saving again must give the same text, so loading lost nothing that saving writes.
    EXPECT_EQ(host::PresetText(other), saved);
    EXPECT_EQ(Shown(other), Shown(instance_));
    // Index 26 is the noise gradient, and index 60 is the lines gradient, whose two keys survive.
    EXPECT_EQ(other.ValueText(26),
              "Gradient t 0 edge  r 0.1 g 0.2 b 0.3 a 1 t 0.333333 linear  r 1 g 0 b 0 a 0.5 t 1 "
              "sin  r 0 g 0 b 1 a 1");
    EXPECT_EQ(other.KeyTimes(60), (std::vector<double>{0.0, 1.0}));
}

TEST_F(PresetTest, AFileRoundTripKeepsEveryValue) {
    SetSomeValues(instance_);
    const auto path = std::filesystem::temp_directory_path() /
                      ("kavel_preset_" + std::to_string(::getpid()) + ".json");
    host::SavePreset(instance_, path.string());
    const std::string saved = host::PresetText(instance_);
    // Both values are changed after saving, so only LoadPreset can bring the saved ones back.
    instance_.SetNumber("Scale", 1);
    instance_.SetGradient("Gradient", "Gradient");
    host::LoadPreset(instance_, path.string());
    EXPECT_EQ(host::PresetText(instance_), saved);
    std::filesystem::remove(path);
    // Once the file is removed, loading it throws runtime_error.
    EXPECT_THROW(host::LoadPreset(instance_, path.string()), std::runtime_error);
}

// Values that no preset can hold are not saved, as the file could not be loaded again; the file
// that was there stays.
TEST_F(PresetTest, ValuesLargerThanAnyPresetAreNotSaved) {
    std::string text = "Gradient";
    constexpr int Stops = 25000;  // 600 KB flattened, 800 KB in base64
    for (int i = 0; i < Stops; ++i) {
        text += " t " + std::to_string(static_cast<double>(i) / Stops) + " sin  r 0 g 0 b 0 a 1";
    }
    // Twenty-four keys of the large gradient push the preset text past MaxPresetBytes, which the
    // next line asserts as the test's precondition.
    for (int key = 0; key < 24; ++key) {
        instance_.SetGradient("Gradient", text, static_cast<double>(key));
    }
    ASSERT_GT(host::PresetText(instance_).size(), host::MaxPresetBytes);
    const auto path = std::filesystem::temp_directory_path() /
                      ("kavel_big_preset_" + std::to_string(::getpid()) + ".json");
    // The existing file must survive the refused save unchanged.
    std::ofstream(path) << "a good preset";
    try {
        host::SavePreset(instance_, path.string());
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("more than a preset may hold"), std::string::npos)
            << e.what();
    }
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a good preset");
    std::filesystem::remove(path);
}

TEST_F(PresetTest, GradientsAreStoredFlattened) {
    const std::string saved = host::PresetText(instance_);
    // The default noise gradient: two stops, 4 + 2 x 24 bytes.
    std::vector<uint8_t> flat(52);
    const int32_t count = 2;
    std::memcpy(flat.data(), &count, 4);
    // Column 0 is the position and columns 2 to 5 the colour; column 1 is never copied, because
    // the mode is written as an int32 instead.
    const float stops[2][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(flat.data() + 4 + 24 * i, &stops[i][0], 4);
        const int32_t mode = 1;
        // Both default stops are written with mode 1, the mode the default text shows as sin.
        std::memcpy(flat.data() + 8 + 24 * i, &mode, 4);
        std::memcpy(flat.data() + 12 + 24 * i, &stops[i][2], 16);
    }
    // The match includes the exact pretty-printed indentation and the disk id 49 key under which
    // the noise gradient is stored.
    EXPECT_NE(saved.find("\"49\": {\n      \"type\": \"arbitrary data\",\n      \"value\": \"" +
                         host::EncodeBase64(flat) + "\""),
              std::string::npos)
        << saved;
}

// A preset that names an unknown parameter, stores a value under the wrong type, carries
// damaged gradient bytes or an invalid value is refused whole, with the reason.
TEST_F(PresetTest, ABadPresetIsRefusedWithItsReasonAndChangesNothing) {
    SetSomeValues(instance_);
    const std::string before = host::PresetText(instance_);
    // The count of live handles proves that a refused preset allocates nothing that stays.
    const size_t live_before = host::HandleLedger::Instance().Counts().live;

    // The header claims two stops, but only 4 + 24 bytes follow, which is room for one.
    std::vector<uint8_t> short_flat(4 + 24);  // claims two stops, holds one
    const int32_t two = 2;
    std::memcpy(short_flat.data(), &two, 4);
    // A valid entry comes before most bad ones, so refusal must also undo or skip it, since the
    // whole preset is refused.
    const std::string good = R"("6": {"type": "float slider", "value": 5})";
    const struct {
        const char* name;
        std::string params;
        const char* reason;
    } cases[] = {
        {"unknown disk id", good + R"(, "1": {"type": "slider", "value": 3})",
         "disk id 1 is no parameter"},
        {"group has no value", R"("14": {"type": "slider", "value": 3})",
         "disk id 14 is no parameter"},
        {"wrong type", good + R"(, "24": {"type": "float slider", "value": 2})",
         "stored as float slider but is a popup"},
        {"damaged gradient",
         good + R"(, "49": {"type": "arbitrary data", "value": ")" +
             host::EncodeBase64(short_flat) + "\"}",
         "damaged gradient data"},
        {"not base64", R"("49": {"type": "arbitrary data", "value": "!!!!"})", "not base64"},
        {"out of range", good + R"(, "4": {"type": "slider", "value": 1000})",
         "takes values from 1 to 100"},
        {"popup keyframes", R"("24": {"type": "popup", "keys": [{"time": 0, "value": 2}]})",
         "cannot vary in time"},
        {"unknown type", R"("6": {"type": "colour", "value": 1})", "unknown type"},
        {"no value", R"("6": {"type": "float slider"})", "needs a \"value\" or \"keys\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            R"({"format": "kavel preset", "version": 1, "params": {)" + c.params + "}}";
        try {
            host::ApplyPresetText(instance_, text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(host::PresetText(instance_), before);
        EXPECT_EQ(host::HandleLedger::Instance().Counts().live, live_before);
    }
    // Empty text, an array, a foreign format, version 2, and a numeric format with no params are
    // each refused at the top level.
    for (const char* text : {"", "[1, 2]", R"({"format": "other", "version": 1, "params": {}})",
                             R"({"format": "kavel preset", "version": 2, "params": {}})",
                             R"({"format": 3, "version": 1})"}) {
        EXPECT_THROW(host::ApplyPresetText(instance_, text), std::invalid_argument) << text;
    }
    EXPECT_EQ(host::PresetText(instance_), before);
}

}  // namespace
