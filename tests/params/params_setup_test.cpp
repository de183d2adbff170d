// Parameter set-up as the host sees it: the 86 parameters, their records, the gradient
// defaults, the registration, and every way the set-up can end early.
#include <cstring>
#include <string>

#include "effect/param_ids.h"
#include "effect/param_table.h"
#include "effect/ui_strings.h"
#include "params_fixture.h"
#include "sdk/AE_EffectSuites.h"

namespace {

using SetupTest = ParamsTest;

// The host's parameter index 0 is the effect's input layer, so the parameter of id k sits at index
// k + 1, and NumParams counts one more than the declared parameters.
PF_ParamIndex IndexOf(MainParams id) {
    return ToId(id) + 1;
}

// The default texts the host shows for the noise gradient, black to white, and for the lines
// gradient, white to white; the two defaults must differ.
constexpr const char* BlackToWhite = "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 1 sin  r 1 g 1 b 1 a 1";
constexpr const char* WhiteToWhite = "Gradient t 0 sin  r 1 g 1 b 1 a 1 t 1 sin  r 1 g 1 b 1 a 1";

// Group ends are checked only for disk id and type, because an end adds no name or flags of its
// own and keeps what the parameter before it left in the record.
TEST_F(SetupTest, DeclaresThe86ParametersInOrderAndRegistersTheControlLast) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    EXPECT_EQ(instance_.NumParams(), 87);
    ASSERT_EQ(instance_.Count(), 86);
    for (A_long id = 0; id < MainParamsCount; ++id) {
        SCOPED_TRACE(ParamIdName(id));
        const PF_ParamDef& def = instance_.Def(id + 1);
        const ParamSpec& row = ParamTable[static_cast<size_t>(id)];
        EXPECT_EQ(def.uu.id, ParamDiskId(ParamIdName(id)));
        EXPECT_EQ(def.param_type, row.type);
        if (row.type != PF_Param_GROUP_END) {
            EXPECT_STREQ(def.name, UiString(row.name_slot));
            EXPECT_EQ(def.flags, row.flags);
        }
    }
    // add_param must be called exactly 86 times, and register_ui once after all of them, in that
    // order.
    std::vector<host::ParamCall> expected(86, host::ParamCall::add_param);
    expected.push_back(host::ParamCall::register_ui);
    EXPECT_EQ(instance_.Calls(), expected);
    ASSERT_TRUE(instance_.RegisteredUi().has_value());
    // The registered custom UI info must match, byte for byte, a zeroed struct that has only the
    // effect-event flag set.
    PF_CustomUIInfo ui{};
    ui.events = PF_CustomEFlag_EFFECT;
    EXPECT_EQ(std::memcmp(&*instance_.RegisteredUi(), &ui, sizeof ui), 0);
    // Every group that was begun has been ended.
    EXPECT_EQ(instance_.OpenGroups(), 0);
    ExpectNothingOutstanding(2);  // the host keeps the two gradient defaults
}

// Depth counts the groups open around an index; a group's begin and end report the depth outside
// it, and its members one deeper (NoiseGroupBegin 0, NoiseType 1, NoiseGroupEnd 0).
TEST_F(SetupTest, GroupsNestAsTheControlsShowThem) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const struct {
        MainParams id;
        int depth;
    } cases[] = {
        {MainParams::NoiseGroupBegin, 0},
        {MainParams::NoiseType, 1},
        {MainParams::NoiseGroupEnd, 0},
        {MainParams::NoiseCroppingGroupBegin, 1},
        {MainParams::NoiseTopCroppingFeather, 2},
        {MainParams::NoiseCroppingGroupEnd, 1},
        {MainParams::ReflectionScale, 1},
        {MainParams::LinesAlphaNoiseType, 2},
        {MainParams::Seed, 2},
        {MainParams::RandomizeGroupEnd, 1},
        {MainParams::LinesGroupEnd, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instance_.Depth(IndexOf(c.id)), c.depth) << ParamIdName(ToId(c.id));
    }
}

// The record at a group end is the one the preceding add_param left, so the end after
// Layer2AlphaInvert carries that name, disk id 15 and the same value union.
TEST_F(SetupTest, AGroupEndKeepsTheRecordThePreviousParameterLeft) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const PF_ParamDef& before = instance_.Def(IndexOf(MainParams::Layer2AlphaInvert));
    const PF_ParamDef& end = instance_.Def(IndexOf(MainParams::NoiseGroupEnd));
    EXPECT_STREQ(end.name, "Layer Alpha Invert");
    EXPECT_EQ(end.uu.id, 15);
    EXPECT_EQ(std::memcmp(&end.u, &before.u, sizeof end.u), 0);
    // After "Random Seed", the two ends of the randomize and lines groups.
    EXPECT_STREQ(instance_.Def(IndexOf(MainParams::LinesGroupEnd)).name, "Random Seed");
    // 100000 is Seed's valid_max, which remains in the record at the lines group's end.
    EXPECT_EQ(instance_.Def(IndexOf(MainParams::LinesGroupEnd)).u.sd.valid_max, 100000);
}

TEST_F(SetupTest, RecordsCarryTheirRangesDefaultsAndDisplay) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const PF_FloatSliderDef& reflection =
        instance_.Def(IndexOf(MainParams::ReflectionScale)).u.fs_d;
    // value is a double holding the float default widened, so it compares equal to
    // static_cast<double>(1.4f) and not to 1.4.
    EXPECT_EQ(reflection.value, 1.399999976158142);
    EXPECT_EQ(reflection.dephault, 1.4f);
    EXPECT_EQ(reflection.slider_max, 1.0f);
    EXPECT_EQ(reflection.valid_max, 100000.0f);
    EXPECT_EQ(reflection.precision, 1);
    EXPECT_EQ(reflection.curve_tolerance, 0.05f);
    EXPECT_EQ(reflection.display_flags, 0);

    const PF_FloatSliderDef& contrast = instance_.Def(IndexOf(MainParams::NoiseContrast)).u.fs_d;
    EXPECT_EQ(contrast.valid_min, -1000.0f);
    EXPECT_EQ(contrast.valid_max, 10000.0f);
    EXPECT_EQ(contrast.value, 100.0);
    EXPECT_EQ(contrast.display_flags, 0);
    const PF_FloatSliderDef& bottom =
        instance_.Def(IndexOf(MainParams::NoiseBottomCroppingThreshold)).u.fs_d;
    // The bottom threshold's default of -1 is shown with a percent sign.
    EXPECT_EQ(bottom.value, -1.0);
    EXPECT_EQ(bottom.display_flags, PF_ValueDisplayFlag_PERCENT);

    const PF_SliderDef& count = instance_.Def(IndexOf(MainParams::LinesCount)).u.sd;
    EXPECT_EQ(count.valid_min, 1);
    EXPECT_EQ(count.valid_max, 1000);
    EXPECT_EQ(count.slider_max, 100);
    EXPECT_EQ(count.value, 4);

    EXPECT_EQ(instance_.Def(IndexOf(MainParams::NoiseVisible)).u.bd.value, 1);
    EXPECT_STREQ(instance_.Def(IndexOf(MainParams::NoiseVisible)).u.bd.u.nameptr, "");
    EXPECT_EQ(instance_.Def(IndexOf(MainParams::LinesVisible)).u.bd.value, 0);
    EXPECT_EQ(instance_.Def(IndexOf(MainParams::Layer3)).u.ld.dephault, PF_LayerDefault_NONE);
    EXPECT_EQ(instance_.Def(IndexOf(MainParams::NoiseGroupBegin)).flags,
              PF_ParamFlag_START_COLLAPSED);
}

// Popup values are 1-based: a value and default of 1 pick the first choice, and each popup is
// flagged so it neither varies in time nor interpolates.
TEST_F(SetupTest, PopupsOfferTheirChoicesAndCannotVaryInTime) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const std::vector<std::string> noise = {"Fluid", "Voronoi", "Smoke", "Worley"};
    const struct {
        MainParams id;
        std::vector<std::string> choices;
    } cases[] = {
        {MainParams::NoiseType, noise},
        {MainParams::LinesAlphaNoiseType, noise},
        {MainParams::ColorizeMode, {"Gradient", "Gradient From Layer", "Reflection From Layer"}},
        {MainParams::LinesBlendMode, {"Normal", "Add", "Multiply"}},
    };
    for (const auto& c : cases) {
        const PF_ParamDef& def = instance_.Def(IndexOf(c.id));
        EXPECT_EQ(instance_.Choices(IndexOf(c.id)), c.choices) << def.name;
        EXPECT_EQ(def.u.pd.value, 1);
        EXPECT_EQ(def.u.pd.dephault, 1);
        EXPECT_EQ(def.flags, PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP);
    }
}

TEST_F(SetupTest, TheTwoGradientsHaveDistinctDefaultsAndTheirControl) {
    ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
    const PF_ParamIndex noise = IndexOf(MainParams::Gradient);
    const PF_ParamIndex lines = IndexOf(MainParams::LinesGradient);
    // Gradient has id 25 and LinesGradient id 59, so their host indices are one higher.
    EXPECT_EQ(noise, 26);
    EXPECT_EQ(lines, 60);
    EXPECT_EQ(instance_.ValueText(noise), BlackToWhite);
    EXPECT_EQ(instance_.ValueText(lines), WhiteToWhite);
    for (const PF_ParamIndex index : {noise, lines}) {
        const PF_ParamDef& def = instance_.Def(index);
        SCOPED_TRACE(def.name);
        EXPECT_EQ(def.ui_flags, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL);
        EXPECT_EQ(def.ui_width, 150);
        EXPECT_EQ(def.ui_height, 50);
        EXPECT_EQ(def.flags, 0);
        // Each gradient's arbitrary-data id repeats its disk id, and the host keeps only the
        // default handle and no value yet.
        EXPECT_EQ(def.u.arb_d.id, def.uu.id);
        EXPECT_EQ(def.u.arb_d.value, nullptr);
        EXPECT_NE(def.u.arb_d.dephault, nullptr);
        // The first 8 bytes of refconPV must hold the text GRADIENT.
        EXPECT_EQ(std::memcmp(&def.u.arb_d.refconPV, "GRADIENT", 8), 0);
    }
    // Each gradient owns a separate default handle.
    EXPECT_NE(instance_.Def(noise).u.arb_d.dephault, instance_.Def(lines).u.arb_d.dephault);
}

// add_param failing for the parameter of id k: its code is the answer, k + 2 parameters are
// counted, nothing after it is added or registered, and a default the host did not take is
// disposed.
TEST_F(SetupTest, AFailingAddParamEndsTheSetUpWithItsCode) {
    // Worked cases: a failure at id 0 leaves 2 counted parameters and 1 call. Id 25 is the noise
    // gradient, whose own default is disposed, so 0 handles are kept. From id 26 the noise default
    // is held, and at id 85 both are.
    const struct {
        A_long id;
        size_t defaults_kept;
    } cases[] = {{0, 0}, {24, 0}, {ToId(MainParams::Gradient), 0}, {26, 1}, {59, 1}, {85, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ParamIdName(c.id));
        host::ParamFaults faults;
        // add_param_at counts calls from 1, so the call for id k is call k + 1.
        faults.add_param_at = static_cast<size_t>(c.id) + 1;
        faults.add_param_error = PF_Err_INVALID_INDEX;
        instance_.SetFaults(faults);
        EXPECT_EQ(instance_.Setup(), PF_Err_INVALID_INDEX);
        EXPECT_EQ(instance_.NumParams(), c.id + 2);
        EXPECT_EQ(instance_.Count(), c.id);
        EXPECT_FALSE(instance_.RegisteredUi().has_value());
        EXPECT_EQ(instance_.Calls().size(), static_cast<size_t>(c.id) + 1);
        ExpectNothingOutstanding(c.defaults_kept);
    }
}

// The first handle allocation is the noise gradient's default, which is made after ids 0 to 24 are
// added, so 25 parameters are counted and NumParams is 26 with the input layer.
TEST_F(SetupTest, NoHandleForTheNoiseGradientEndsWithOutOfMemoryAfter25Parameters) {
    host::HandleLedger::Instance().FailNthNew(1);
    EXPECT_EQ(instance_.Setup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(instance_.Count(), 25);
    EXPECT_EQ(instance_.NumParams(), 26);
    EXPECT_FALSE(instance_.RegisteredUi().has_value());
    ExpectNothingOutstanding();
}

// When the second allocation fails, the lines gradient is declared with a null default, set-up
// goes on to register, and only the noise default stays with the host.
TEST_F(SetupTest, NoHandleForTheLinesGradientStillDeclaresEverythingAndRegisters) {
    host::HandleLedger::Instance().FailNthNew(2);
    EXPECT_EQ(instance_.Setup(), PF_Err_NONE);
    EXPECT_EQ(instance_.Count(), 86);
    EXPECT_EQ(instance_.Def(IndexOf(MainParams::LinesGradient)).u.arb_d.dephault, nullptr);
    EXPECT_TRUE(instance_.RegisteredUi().has_value());
    ExpectNothingOutstanding(1);
}

// When locking the first default fails, set-up stops at the same place, and the handle it had
// allocated is not left behind.
TEST_F(SetupTest, AFailedLockOfTheNoiseDefaultEndsWithOutOfMemoryAndLeaksNothing) {
    host::HandleLedger::Instance().FailNthLock(1);
    EXPECT_EQ(instance_.Setup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(instance_.Count(), 25);
    ExpectNothingOutstanding();
}

// The handle suite is needed first at the noise gradient, after 25 parameters. The registry is a
// singleton, so the suite is restored before anything else uses it.
TEST_F(SetupTest, AMissingHandleSuiteEndsWithBadCallbackParam) {
    host::SuiteRegistry::Instance().SetMissing(kPFHandleSuite, true);
    EXPECT_EQ(instance_.Setup(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(instance_.Count(), 25);
    host::SuiteRegistry::Instance().SetMissing(kPFHandleSuite, false);
    ExpectNothingOutstanding();
}

// With the first register_ui call failing, its code is returned, yet all 86 parameters and both
// defaults stay with the host.
TEST_F(SetupTest, AFailingRegistrationIsTheAnswerAndEveryParameterStays) {
    host::ParamFaults faults;
    faults.register_ui_at = 1;
    faults.register_ui_error = PF_Err_INTERNAL_STRUCT_DAMAGED;
    instance_.SetFaults(faults);
    EXPECT_EQ(instance_.Setup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(instance_.Count(), 86);
    ExpectNothingOutstanding(2);
}

// num_params is preset to 77 to show that the answer record is not written at all when the basic
// suite is absent.
TEST_F(SetupTest, WithoutABasicSuiteNothingIsDeclaredAndNumParamsIsUntouched) {
    PF_InData in = host_.MakeInData();
    in.pica_basicP = nullptr;
    PF_OutData out{};
    out.num_params = 77;
    EXPECT_EQ(host_.Send(PF_Cmd_PARAMS_SETUP, in, out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(out.num_params, 77);
    EXPECT_EQ(instance_.Count(), 0);
    ExpectNothingOutstanding();
}

TEST_F(SetupTest, WithoutTheHostsCallbacksNothingIsDeclared) {
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has one element type.
    for (const auto& remove : {+[](PF_InData& in) { in.inter.add_param = nullptr; },
                               +[](PF_InData& in) { in.inter.register_ui = nullptr; },
                               +[](PF_InData& in) { in.utils = nullptr; }}) {
        PF_InData in = host_.MakeInData();
        remove(in);
        PF_OutData out{};
        // Removing any one of the three callbacks fails set-up before the first add_param, leaving
        // num_params at 0.
        EXPECT_EQ(host_.Send(PF_Cmd_PARAMS_SETUP, in, out), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(out.num_params, 0);
        EXPECT_EQ(instance_.Count(), 0);
    }
    ExpectNothingOutstanding();
}

}  // namespace
