// The tool's value options: --set forms, and preset, sets and save applied in that order.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "host/preset.h"
#include "params_fixture.h"
#include "tools/instance_options.h"

namespace {

using InstanceOptionsTest = ParamsTest;

// The name ends at the first '=' and may carry '@' and a time. Any later '=' belongs to the value.
TEST(ValueSettingTest, NamesValuesAndKeyframeTimesAreSplitAtTheFirstSign) {
    const tool::ValueSetting plain = tool::ParseValueSetting("ColorizeMode=Gradient From Layer");
    EXPECT_EQ(plain.name, "ColorizeMode");
    EXPECT_EQ(plain.value, "Gradient From Layer");
    EXPECT_FALSE(plain.at.has_value());
    const tool::ValueSetting key = tool::ParseValueSetting("Scale@1.5=a=b");
    EXPECT_EQ(key.name, "Scale");
    EXPECT_EQ(key.at, 1.5);
    EXPECT_EQ(key.value, "a=b");
    // These lack an '=', a name, a time, a numeric time or a finite time.
    for (const char* bad : {"Scale", "=5", "Scale@=5", "Scale@x=5", "Scale@inf=5"}) {
        EXPECT_THROW(tool::ParseValueSetting(bad), std::invalid_argument) << bad;
    }
}

TEST_F(InstanceOptionsTest, APresetIsLoadedFirstAndTheResultSavedLast) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const auto dir = std::filesystem::temp_directory_path();
    // The process id in the file names keeps test runs that happen at once from sharing files.
    const std::string in = (dir / ("kavel_in_" + std::to_string(::getpid()) + ".json")).string();
    const std::string out = (dir / ("kavel_out_" + std::to_string(::getpid()) + ".json")).string();
    instance_.SetNumber("Scale", 10);
    instance_.SetNumber("Speed", 20);
    host::SavePreset(instance_, in);
    // Scale is changed after saving, so that the 10 read back below can only have come from the
    // preset.
    instance_.SetNumber("Scale", 100);

    tool::InstanceOptions options;
    options.preset = in;
    options.sets = {"Speed=30", "Complexity@2=8"};
    options.save_preset = out;
    tool::ApplyInstanceOptions(options, instance_);
    EXPECT_EQ(instance_.ValueText(11), "10");  // from the preset
    EXPECT_EQ(instance_.ValueText(10), "30");  // the set wins over the preset
    EXPECT_EQ(instance_.KeyTimes(9), std::vector<double>{2.0});

    // A fresh host and instance load the saved file. Their matching preset text shows the save
    // came after the sets, keyframe included.
    host::Host other_host;
    host::Instance other(other_host);
    ASSERT_EQ(other.Setup(), PF_Err_NONE);
    host::LoadPreset(other, out);
    EXPECT_EQ(host::PresetText(other), host::PresetText(instance_));
    std::filesystem::remove(in);
    std::filesystem::remove(out);
}

}  // namespace
