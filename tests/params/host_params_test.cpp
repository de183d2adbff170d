// The host's side of parameters: what add_param accepts, checkout accounting, and values
// named and typed as a user gives them.
#include <cstring>
#include <limits>
#include <stdexcept>

#include "params_fixture.h"

namespace {

using HostParamsTest = ParamsTest;

// A slider with a range up to 10 and the given name and disk id. The name must fit the record's
// name field, since it is copied unchecked.
PF_ParamDef Slider(const char* name, A_long disk_id) {
    PF_ParamDef def{};
    def.param_type = PF_Param_SLIDER;
    std::strcpy(def.name, name);
    def.uu.id = disk_id;
    def.u.sd.valid_max = def.u.sd.slider_max = 10;
    return def;
}

// Each refused record leaves the parameter count unchanged.
TEST_F(HostParamsTest, AddParamRefusesRecordsAHostCannotKeep) {
    PF_InteractCallbacks& inter = host_.Interact();
    PF_ProgPtr ref = &host_;
    PF_ParamDef first = Slider("First", 1);
    ASSERT_EQ(inter.add_param(ref, -1, &first), PF_Err_NONE);

    PF_ParamDef long_name = Slider("", 2);
    // The name field is filled entirely with 'x'.
    std::memset(long_name.name, 'x', sizeof long_name.name);  // no room for the NUL
    EXPECT_EQ(inter.add_param(ref, -1, &long_name), PF_Err_BAD_CALLBACK_PARAM);

    // Disk ids must be unique among parameters.
    PF_ParamDef same_disk_id = Slider("Second", 1);
    EXPECT_EQ(inter.add_param(ref, -1, &same_disk_id), PF_Err_BAD_CALLBACK_PARAM);

    PF_ParamDef elsewhere = Slider("Third", 3);
    // An index beyond the next free one is refused.
    EXPECT_EQ(inter.add_param(ref, 7, &elsewhere), PF_Err_INVALID_INDEX);
    EXPECT_EQ(inter.add_param(ref, 2, &elsewhere), PF_Err_NONE);  // the next index

    PF_ParamDef end{};
    end.param_type = PF_Param_GROUP_END;
    end.uu.id = 4;
    EXPECT_EQ(inter.add_param(ref, -1, &end), PF_Err_BAD_CALLBACK_PARAM);  // no group open

    // The popup claims three choices but names only two.
    PF_ParamDef popup{};
    popup.param_type = PF_Param_POPUP;
    popup.uu.id = 5;
    popup.u.pd.num_choices = 3;
    popup.u.pd.u.namesptr = "A|B";
    EXPECT_EQ(inter.add_param(ref, -1, &popup), PF_Err_BAD_CALLBACK_PARAM);

    EXPECT_EQ(inter.add_param(ref, -1, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    // Only "First" and "Third" were kept.
    EXPECT_EQ(instance_.Count(), 2);
}

// A new Instance on the same host takes over the host's callbacks. Once it is destroyed, the
// earlier instance receives them again.
TEST_F(HostParamsTest, TheNewestInstanceOfAHostAnswersAndTheOneBeforeItAfterwards) {
    PF_ParamDef def = Slider("Newest", 1);
    {
        host::Instance second(host_);
        EXPECT_EQ(host_.Interact().add_param(&host_, -1, &def), PF_Err_NONE);
        EXPECT_EQ(second.Count(), 1);
        EXPECT_EQ(instance_.Count(), 0);
    }
    EXPECT_EQ(host_.Interact().add_param(&host_, -1, &def), PF_Err_NONE);
    EXPECT_EQ(instance_.Count(), 1);
}

TEST_F(HostParamsTest, CheckoutsAreCountedAndStrayCheckinsRefused) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    PF_InteractCallbacks& inter = host_.Interact();
    PF_ProgPtr ref = &host_;
    PF_ParamDef def{};
    // Index 87 lies past the parameters, and index 0 is refused as well.
    EXPECT_EQ(inter.checkout_param(ref, 87, 0, 1, 30, &def), PF_Err_INVALID_INDEX);
    EXPECT_EQ(inter.checkin_param(ref, &def), PF_Err_NONE);  // the failed record may come back
    EXPECT_EQ(inter.checkout_param(ref, 0, 0, 1, 30, &def), PF_Err_INVALID_INDEX);
    EXPECT_EQ(inter.checkin_param(ref, &def), PF_Err_NONE);

    ASSERT_EQ(inter.checkout_param(ref, 11, 0, 1, 30, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.fs_d.value, 100.0);
    EXPECT_STREQ(def.name, "Scale");
    EXPECT_EQ(instance_.Counts().Out(), 1u);
    // A second checkout of a record that is already out is refused and counted as a misuse.
    EXPECT_EQ(inter.checkout_param(ref, 11, 0, 1, 30, &def), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(inter.checkin_param(ref, &def), PF_Err_NONE);
    EXPECT_EQ(instance_.Counts().Out(), 0u);
    EXPECT_EQ(inter.checkin_param(ref, &def), PF_Err_BAD_CALLBACK_PARAM);  // twice
    // The double checkout and the double checkin; checkins after failed checkouts were not
    // counted.
    EXPECT_EQ(instance_.Counts().misuses, 2u);
    // A time scale of 0 is refused.
    EXPECT_EQ(inter.checkout_param(ref, 11, 0, 1, 0, &def), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(inter.checkin_param(ref, &def), PF_Err_NONE);
}

TEST_F(HostParamsTest, ValuesAreRefusedWithAReasonWhenTheyDoNotFit) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const struct {
        const char* key;
        const char* text;
        const char* reason;
    } cases[] = {
        {"NoSuchParam", "1", "no parameter \"NoSuchParam\""},
        {"Layer Multiplier", "1", "names several parameters"},
        {"alphatreshold", "1", "no parameter"},  // id names match exactly
        {"Scale", "12abc", "takes a number"},
        {"Scale", "nan", "takes a number"},
        {"Complexity", "2.5", "takes a whole number"},
        {"Complexity", "0", "takes values from 1 to 100"},
        {"NoiseContrast", "-1001", "takes values from -1000 to 10000"},
        {"Evolution", "40000", "takes values from -32768 to 32767 degrees"},
        {"NoiseType", "Perlin", "has no choice \"Perlin\""},
        {"NoiseType", "5", "takes values from 1 to 4"},
        {"NoiseVisible", "maybe", "takes on or off"},
        {"Gradient", "Gradient t 0", "is no gradient text"},
        {"Layer1", "10x10@12", "8, 16 or 32 bits"},
        {"Layer1", "0x5", "1 to 16384 pixels"},
        {"Layer1", "10x10:1,0,0", "a layer is none or"},
        {"Layer1", "picture.png", "a layer is none or"},
        {"NoiseGroupBegin", "1", "has no value"},
    };
    // Each case must throw std::invalid_argument, and its message must contain the reason text.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        try {
            instance_.SetFromText(c.key, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // With a third argument, the NoiseType popup and an infinite value for Scale are refused.
    EXPECT_THROW(instance_.SetFromText("NoiseType", "2", 1.0), std::invalid_argument);
    EXPECT_THROW(instance_.SetFromText("Scale", "2", std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    // The refused values left Scale and the gradient as they were.
    EXPECT_EQ(instance_.ValueText(11), "100");
    EXPECT_EQ(instance_.ValueText(26),
              "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 1 sin  r 1 g 1 b 1 a 1");
}

TEST_F(HostParamsTest, ValuesAreNamedByIdNameDiskIdOrUniqueDisplayName) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    // One parameter is reached by its id name, its display name and its disk id. Disk id 36 sits
    // at index 35.
    EXPECT_EQ(instance_.IndexOf("AlphaTreshold"), 35);
    EXPECT_EQ(instance_.IndexOf("Alpha Threshold"), 35);
    EXPECT_EQ(instance_.IndexOf("36"), 35);
    // "Gradient" is also the name of a ColorizeMode choice, but the id name wins.
    EXPECT_EQ(instance_.IndexOf("Gradient"), 26);  // the id name, not the popup's choice
    instance_.SetFromText("ColorizeMode", "Reflection From Layer");
    instance_.SetFromText("Evolution", "-45.5");
    instance_.SetFromText("LoopEvolution", "on");
    instance_.SetFromText("Layer2", "none");
    // A popup's text is its 1-based choice number followed by the choice's name.
    EXPECT_EQ(instance_.ValueText(25), "3 (Reflection From Layer)");
    EXPECT_EQ(instance_.ValueText(7), "-45.5");
    EXPECT_EQ(instance_.ValueText(8), "on");
    EXPECT_EQ(instance_.ValueText(19), "none");
}

}  // namespace
