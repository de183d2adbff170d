// Edits made in a gradient control during `kavel controls` become the instance's value, the
// one a saved preset holds.
#include <gtest/gtest.h>

#include "host/control_events.h"
#include "host/instance.h"
#include "host/preset.h"
#include "host_fixture.h"
#include "tools/edited_gradient.h"

namespace {

class ControlsInstanceTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
        index_ = instance_.IndexOf("Gradient");
        params_.assign(static_cast<size_t>(instance_.Count()) + 1, nullptr);
    }

    host::Instance instance_{host_};
    PF_ParamIndex index_ = 0;
    std::vector<PF_ParamDef*> params_;
};

TEST_F(ControlsInstanceTest, ChangedValueIsTakenIntoTheInstanceAndItsPreset) {
    const std::string before = instance_.ValueText(index_);
    {
        tool::EditedGradient value(instance_, index_);
        params_[static_cast<size_t>(index_)] = &value.Record();
        host::ControlEvents events(host_, params_.data(), index_, PF_Rect{0, 0, 150, 50});
        events.OnValueTaken([&value](PF_ParamDef&) { value.TakeIntoInstance(); });

        // Ctrl-click beside every stop changes nothing, and nothing is taken.
        ASSERT_EQ(events.Click(PF_Point{75, 10}, 1, PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
        EXPECT_EQ(instance_.ValueText(index_), before);

        ASSERT_EQ(events.Click(PF_Point{75, 10}, 2), PF_Err_NONE);
        ASSERT_TRUE(events.LastChanged());
    }
    const std::string after = instance_.ValueText(index_);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("t 0.5 sin"), std::string::npos) << after;

    // The preset holds the edit: it brings it back over another value.
    const std::string preset = host::PresetText(instance_);
    instance_.SetFromText("Gradient", before);
    ASSERT_EQ(instance_.ValueText(index_), before);
    host::ApplyPresetText(instance_, preset);
    EXPECT_EQ(instance_.ValueText(index_), after);
}

}  // namespace
