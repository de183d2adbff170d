// Edits made in a gradient control during `kavel controls` become the instance's value, the
// one a saved preset holds; on a keyed gradient, the keyframe at the control's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST_F(ControlsInstanceTest, AnEditChangesTheValueAtItsTimeAndKeepsTheOtherKeys) {
    const std::string dark = "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 1 sin  r 1 g 1 b 1 a 1";
    const std::string red = "Gradient t 0 sin  r 1 g 0 b 0 a 1 t 1 sin  r 0 g 0 b 1 a 1";
    struct Case {
        const char* what;
        std::vector<double> keys;  // dark at the first, red at the second; none: dark throughout
        double time;
        std::vector<double> keys_after;
        const char* edited_start;  // the value at `time` after the edit begins so
    };
    const Case cases[] = {
        {"unkeyed", {}, 1.0, {}, "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 0.5 sin  r 0.5 g 0.5 b 0.5"},
        {"on a key", {0.0, 2.0}, 2.0, {0.0, 2.0}, "Gradient t 0 sin  r 1 g 0 b 0 a 1 t 0.5 sin  "},
        {"between keys",
         {0.0, 2.0},
         1.0,
         {0.0, 1.0, 2.0},
         "Gradient t 0 sin  r 0.5 g 0 b 0 a 1 t 0.5 sin  "},
        {"after the last key",
         {0.0, 2.0},
         3.0,
         {0.0, 2.0, 3.0},
         "Gradient t 0 sin  r 1 g 0 b 0 a 1 t 0.5 sin  "},
    };
    for (const Case& c : cases) {
        instance_.SetFromText("Gradient", dark);
        for (size_t k = 0; k < c.keys.size(); ++k) {
            instance_.SetFromText("Gradient", k == 0 ? dark : red, c.keys[k]);
        }
        {
            tool::EditedGradient value(instance_, index_, c.time);
            params_[static_cast<size_t>(index_)] = &value.Record();
            host::ControlEvents events(host_, params_.data(), index_, PF_Rect{0, 0, 150, 50});
            events.OnValueTaken([&value](PF_ParamDef&) { value.TakeIntoInstance(); });
            ASSERT_EQ(events.Click(PF_Point{75, 10}, 2), PF_Err_NONE) << c.what;
            ASSERT_TRUE(events.LastChanged()) << c.what;
        }
        EXPECT_EQ(instance_.KeyTimes(index_), c.keys_after) << c.what;
        EXPECT_EQ(instance_.ValueText(index_, c.time).rfind(c.edited_start, 0), 0u)
            << c.what << ": " << instance_.ValueText(index_, c.time);
        for (size_t k = 0; k < c.keys.size(); ++k) {
            if (c.keys[k] != c.time) {
                EXPECT_EQ(instance_.ValueText(index_, c.keys[k]), k == 0 ? dark : red)
                    << c.what << ": the key at " << c.keys[k];
            }
        }
        // The instance holds its keys (or its one value); the interpolated value is gone.
        EXPECT_EQ(instance_.LiveGradients(), std::max<size_t>(c.keys_after.size(), 1)) << c.what;
    }
}

}  // namespace
