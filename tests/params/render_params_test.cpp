// Reading every parameter's value for a frame: conversions, layers, keyframes, and what a
// failure at any place of the read order leaves to be checked in.
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "effect/render_params.h"
#include "host/world_suites.h"
#include "params_fixture.h"

namespace {

// Each test reads from a finished set-up, and teardown checks that every checked-out record went
// back and that the host saw no misuse.
class RenderParamsTest : public ParamsTest {
  protected:
    void SetUp() override {
        ParamsTest::SetUp();
        ASSERT_EQ(instance_.Setup(), PF_Err_NONE);
        in_ = host_.MakeInData();
    }
    void TearDown() override {
        EXPECT_EQ(instance_.Counts().Out(), 0u) << "records still checked out";
        EXPECT_EQ(instance_.Counts().misuses, 0u);
        ParamsTest::TearDown();
    }

    // A fresh input record, as for the next command (after values or time changed).
    PF_InData& In() {
        in_ = host_.MakeInData();
        return in_;
    }

    PF_InData in_{};
};

TEST_F(RenderParamsTest, DefaultsReadAsTheControlsShowThem) {
    RenderParams params(&in_);
    ASSERT_EQ(params.ReadRenderParams(), PF_Err_NONE);
    // 72 records are checked out for a frame, fewer than the 86 declared parameters.
    EXPECT_EQ(params.paramDefs.size(), 72u);
    EXPECT_EQ(params.NoiseVisible, 1.0);
    EXPECT_EQ(params.LinesVisible, 0.0);
    EXPECT_EQ(params.NoiseType, 1);
    EXPECT_EQ(params.ColorizeMode, 1);
    EXPECT_EQ(params.LinesBlendMode, 1);
    EXPECT_EQ(params.Complexity, 4);
    EXPECT_EQ(params.LinesCount, 4);
    EXPECT_EQ(params.Evolution, 0.0);
    EXPECT_EQ(params.Scale, 100.0);
    EXPECT_EQ(params.NoiseContrast, 100.0);
    EXPECT_TRUE(params.NoiseBottomCroppingEnabled);
    EXPECT_FALSE(params.NoiseTopCroppingEnabled);
    EXPECT_EQ(params.NoiseBottomCroppingThreshold, -1.0);
    EXPECT_EQ(params.NoiseTopCroppingThreshold, 99.0);
    EXPECT_EQ(params.ReflectionScale, static_cast<double>(1.4f));
    EXPECT_EQ(params.AlphaTreshold, 5.0);
    EXPECT_EQ(params.Speed, 10.0);
    EXPECT_EQ(params.Seed, 0);
    EXPECT_NE(params.Gradient, nullptr);
    EXPECT_NE(params.LinesGradient, nullptr);
    EXPECT_NE(params.Gradient, params.LinesGradient);
    // The layer fields hold places in paramDefs, counted from 0, and not parameter ids; Layer2 at
    // 70 is paramDefs[70].
    EXPECT_EQ(params.Layer1, 69);
    EXPECT_EQ(params.Layer2, 70);
    EXPECT_EQ(params.Layer3, 71);
    for (const MainParams layer : {MainParams::Layer1, MainParams::Layer2, MainParams::Layer3}) {
        EXPECT_EQ(params.LayerWorld(layer), nullptr);  // no layer chosen
    }
    EXPECT_EQ(params.CheckinRenderParams(&in_), PF_Err_NONE);
    // Every checkout is matched by one check-in call.
    EXPECT_EQ(instance_.Counts().checkin_calls, 72u);
}

TEST_F(RenderParamsTest, AnglesBecomeDegreesWithoutWrapping) {
    const struct {
        double degrees;
        PF_Fixed fixed;
    } cases[] = {{180.0, 0x00B40000}, {0.5, 0x00008000}, {-90.0, -0x005A0000}, {720.0, 0x02D00000}};
    for (const auto& c : cases) {
        instance_.SetAngle("Evolution", c.degrees);
        instance_.SetAngle("LinesAlphaNoiseEvolution", -c.degrees);
        RenderParams params(&In());
        ASSERT_EQ(params.ReadRenderParams(), PF_Err_NONE);
        EXPECT_EQ(params.paramDefs[6].u.ad.value, c.fixed);  // read place 7
        EXPECT_EQ(params.Evolution, c.degrees);
        EXPECT_EQ(params.LinesAlphaNoiseEvolution, -c.degrees);
    }
}

// One checkbox value fills a field as a bool, a 0/1 integer or 0.0/1.0, depending on the field's
// type.
TEST_F(RenderParamsTest, CheckboxesFillBoolIntegerAndRealFields) {
    for (const bool on : {true, false}) {
        for (const char* name :
             {"LoopEvolution", "NoiseBottomCroppingEnabled", "NoiseTopCroppingEnabled",
              "LinesBottomCroppingEnabled", "LinesTopCroppingEnabled",
              "LinesAlphaNoiseLoopEvolution", "NoiseGradientLoop", "LinesLoop", "LinesGradientLoop",
              "NoiseVisible", "LinesVisible", "Layer1LightnessInvert", "Layer2LightnessInvert",
              "Layer1AlphaInvert", "Layer2AlphaInvert"}) {
            instance_.SetCheckbox(name, on);
        }
        RenderParams p(&In());
        ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
        for (const bool field : {p.LoopEvolution, p.NoiseBottomCroppingEnabled,
                                 p.NoiseTopCroppingEnabled, p.LinesBottomCroppingEnabled,
                                 p.LinesTopCroppingEnabled, p.LinesAlphaNoiseLoopEvolution}) {
            EXPECT_EQ(field, on);
        }
        for (const A_long field : {p.NoiseGradientLoop, p.LinesLoop, p.LinesGradientLoop}) {
            EXPECT_EQ(field, on ? 1 : 0);
        }
        for (const double field :
             {p.NoiseVisible, p.LinesVisible, p.Layer1LightnessInvert, p.Layer2LightnessInvert,
              p.Layer1AlphaInvert, p.Layer2AlphaInvert}) {
            EXPECT_EQ(field, on ? 1.0 : 0.0);
        }
    }
}

TEST_F(RenderParamsTest, ValuesSetByNameOrDiskIdReachTheirFields) {
    // A parameter can be found by its id name, by its disk id written as text, or by its display
    // name.
    instance_.SetNumber("Scale", 250);        // id name
    instance_.SetNumber("64", -12.5);         // disk id of ScaleX
    instance_.SetNumber("Lines Count", 999);  // display name
    // Choosing a popup by label stores its 1-based position, here 3.
    instance_.SetPopup("ColorizeMode", "Reflection From Layer");
    instance_.SetPopup("LinesAlphaNoiseType", 4);
    instance_.SetFromText("Seed", "12345");
    RenderParams p(&in_);
    ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
    EXPECT_EQ(p.Scale, 250.0);
    EXPECT_EQ(p.ScaleX, -12.5);
    EXPECT_EQ(p.LinesCount, 999);
    EXPECT_EQ(p.ColorizeMode, 3);
    EXPECT_EQ(p.LinesAlphaNoiseType, 4);
    EXPECT_EQ(p.Seed, 12345);
}

// The world is 5 pixels wide, but its rows are 7 pixels apart, so the layer must keep the host's
// rowbytes and point at the same pixels rather than at a copy.
TEST_F(RenderParamsTest, ALayerWorldPointsAtTheChosenLayersPixels) {
    std::vector<PF_Pixel16> pixels(7 * 3);
    auto world = std::make_shared<PF_EffectWorld>();
    world->data = pixels.data();
    world->width = 5;
    world->height = 3;
    world->rowbytes = 7 * sizeof(PF_Pixel16);
    world->world_flags = PF_WorldFlag_DEEP;
    instance_.SetLayer("Layer2", world);
    RenderParams params(&in_);
    ASSERT_EQ(params.ReadRenderParams(), PF_Err_NONE);
    EXPECT_EQ(params.LayerWorld(MainParams::Layer1), nullptr);
    EXPECT_EQ(params.LayerWorld(MainParams::Layer3), nullptr);
    PF_LayerDef* layer = params.LayerWorld(MainParams::Layer2);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer, &params.paramDefs[70].u.ld);
    EXPECT_EQ(layer->data, pixels.data());
    EXPECT_EQ(layer->width, 5);
    EXPECT_EQ(layer->rowbytes, world->rowbytes);
    EXPECT_EQ(params.LayerWorld(MainParams::NoiseType), nullptr);  // no layer parameter
    EXPECT_EQ(params.CheckinRenderParams(&in_), PF_Err_NONE);
    // Once the record is checked in, LayerWorld returns null again.
    EXPECT_EQ(params.LayerWorld(MainParams::Layer2), nullptr);
}

TEST_F(RenderParamsTest, ALayerGivenAsTextIsAFilledWorldOfItsDepth) {
    // 16-bit channels run from 0 to 32768, so 1 becomes 32768 and 0.5 becomes 16384. deep[5] is
    // the last pixel of the 3×2 world, which shows the whole world is filled.
    instance_.SetFromText("Layer1", "3x2@16:1,0.5,0,1");
    instance_.SetFromText("Layer3", "2x2@32:0.25,0.5,0.75,0.5");
    RenderParams params(&in_);
    ASSERT_EQ(params.ReadRenderParams(), PF_Err_NONE);
    PF_LayerDef* multiply = params.LayerWorld(MainParams::Layer1);
    ASSERT_NE(multiply, nullptr);
    EXPECT_EQ(host::WorldPixelFormat(multiply), PF_PixelFormat_ARGB64);
    const auto* deep = static_cast<const PF_Pixel16*>(multiply->data);
    EXPECT_EQ(deep[5].alpha, 32768);
    EXPECT_EQ(deep[5].red, 32768);
    EXPECT_EQ(deep[5].green, 16384);
    EXPECT_EQ(deep[5].blue, 0);
    PF_LayerDef* gradient = params.LayerWorld(MainParams::Layer3);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(host::WorldPixelFormat(gradient), PF_PixelFormat_ARGB128);
    const auto* wide = static_cast<const PF_PixelFloat*>(gradient->data);
    EXPECT_EQ(wide[3].green, 0.5f);
    EXPECT_EQ(wide[3].alpha, 0.5f);
    // Index 15 is Layer1, whose text shows only the layer's size.
    EXPECT_EQ(instance_.ValueText(15), "3x2");
}

TEST_F(RenderParamsTest, KeyframedValuesAreInterpolatedAtTheFramesTime) {
    instance_.SetNumber("Scale", 50, 0.0);
    instance_.SetNumber("Scale", 150, 2.0);
    instance_.SetNumber("Complexity", 1, 0.0);
    instance_.SetNumber("Complexity", 4, 2.0);
    instance_.SetAngle("Evolution", 0, 0.0);
    instance_.SetAngle("Evolution", 90, 2.0);
    instance_.SetCheckbox("LinesVisible", true, 0.0);
    instance_.SetCheckbox("LinesVisible", false, 1.0);
    instance_.SetGradient("Gradient", "Gradient t 0 sin  r 0 g 0 b 0 a 1", 0.0);
    instance_.SetGradient("Gradient", "Gradient t 1 linear  r 1 g 1 b 1 a 1", 2.0);
    // 45 frames at 30 per second is 1.5 s, three quarters of the way from the 0 s key to the 2 s
    // key: Scale 50 to 150 gives 125, and Evolution 0 to 90 gives 67.5.
    host_.SetTime(45, 1, 30);  // 1.5 s
    RenderParams p(&In());
    ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
    EXPECT_EQ(p.Scale, 125.0);
    EXPECT_EQ(p.Complexity, 3);  // 3.25, a whole slider rounds
    EXPECT_EQ(p.Evolution, 67.5);
    EXPECT_EQ(p.LinesVisible, 0.0);  // a checkbox holds its last key
    EXPECT_EQ(instance_.ValueText(26, 1.5), "Gradient t 0.75 sin  r 0.75 g 0.75 b 0.75 a 1");
    // The gradient interpolated for this checkout is a live object until check-in releases it.
    const size_t live_while_out = instance_.LiveGradients();
    EXPECT_EQ(p.CheckinRenderParams(&in_), PF_Err_NONE);
    // The value interpolated for the checkout went back with it.
    EXPECT_EQ(instance_.LiveGradients(), live_while_out - 1);
    // The host time is reset to 0.
    host_.SetTime(0, 1, 30);
}

// A checkout failing at read place k: k - 1 records are out, the failed record waits in the
// list, nothing after it is read, and check-in takes all k back.
TEST_F(RenderParamsTest, AFailedCheckoutLeavesTheRecordsBeforeItToBeCheckedIn) {
    // Places are counted from 1. Noise visibility is read at place 1 and Complexity by place 9,
    // the gradients before place 70, and the layers last; so a failure at place 70 still leaves
    // both gradients read.
    const struct {
        size_t place;
        bool gradients_read;
    } cases[] = {{1, false}, {68, false}, {70, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        host::ParamFaults faults;
        faults.checkout_at = c.place;
        faults.checkout_error = PF_Err_INTERNAL_STRUCT_DAMAGED;
        instance_.SetFaults(faults);
        const host::CheckoutCounts before = instance_.Counts();
        RenderParams p(&In());
        EXPECT_EQ(p.ReadRenderParams(), PF_Err_INTERNAL_STRUCT_DAMAGED);
        // The failed record is appended too, so paramDefs has place entries, while only place - 1
        // are counted as out.
        EXPECT_EQ(p.paramDefs.size(), c.place);
        EXPECT_EQ(instance_.Counts().Out(), c.place - 1);
        // After a failed read, every layer position is -1.
        EXPECT_EQ(p.Layer1, -1);
        EXPECT_EQ(p.Layer2, -1);
        EXPECT_EQ(p.Layer3, -1);
        EXPECT_EQ(p.NoiseVisible, c.place > 1 ? 1.0 : 0.0);
        EXPECT_EQ(p.Seed == 0 && p.Complexity == (c.place > 9 ? 4 : 0), true);
        EXPECT_EQ(p.Gradient != nullptr, c.gradients_read);
        EXPECT_EQ(p.LinesGradient != nullptr, c.gradients_read);
        EXPECT_EQ(p.CheckinRenderParams(&In()), PF_Err_NONE);
        EXPECT_EQ(instance_.Counts().checkin_calls - before.checkin_calls, c.place);
    }
}

TEST_F(RenderParamsTest, AFailedCheckinIsAnsweredAndTheOthersStillGoBack) {
    RenderParams p(&in_);
    ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
    host::ParamFaults faults;
    // The third check-in fails, but all 72 are still tried, and the list is emptied.
    faults.checkin_at = 3;
    faults.checkin_error = PF_Err_INVALID_INDEX;
    instance_.SetFaults(faults);
    EXPECT_EQ(p.CheckinRenderParams(&in_), PF_Err_INVALID_INDEX);
    EXPECT_EQ(instance_.Counts().checkin_calls, 72u);
    // Nothing is left, so a second check-in makes no host call.
    EXPECT_EQ(p.CheckinRenderParams(&in_), PF_Err_NONE);
    EXPECT_EQ(instance_.Counts().checkin_calls, 72u);
}

// Check-ins through the host's callback, failing the third with one code and the fifth with
// another.
PF_Err (*host_checkin)(PF_ProgPtr, PF_ParamDef*) = nullptr;
int checkin_calls = 0;
PF_Err CheckinFailingThirdAndFifth(PF_ProgPtr effect_ref, PF_ParamDef* param) {
    const PF_Err err = host_checkin(effect_ref, param);
    ++checkin_calls;
    // The third call fails with INVALID_INDEX and the fifth with OUT_OF_MEMORY; every other call
    // passes on the host's result.
    return checkin_calls == 3   ? PF_Err_INVALID_INDEX
           : checkin_calls == 5 ? PF_Err_OUT_OF_MEMORY
                                : err;
}

TEST_F(RenderParamsTest, OnlyTheFirstFailedCheckinIsAnswered) {
    RenderParams p(&in_);
    ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
    host_checkin = in_.inter.checkin_param;
    checkin_calls = 0;
    // Only this copy's check-in callback is replaced, so the host's callback is still reached
    // through host_checkin.
    PF_InData failing = in_;
    failing.inter.checkin_param = &CheckinFailingThirdAndFifth;
    // The first failure's code is answered and the fifth call's code is dropped, while all 72
    // calls are still made.
    EXPECT_EQ(p.CheckinRenderParams(&failing), PF_Err_INVALID_INDEX);
    EXPECT_EQ(checkin_calls, 72);
}

TEST_F(RenderParamsTest, TheRecordChecksInWhatIsStillOutWhenItEnds) {
    {
        RenderParams p(&in_);
        ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
    }
    // The destructor checks in the 72 records left out.
    EXPECT_EQ(instance_.Counts().checkin_calls, 72u);
    {
        RenderParams p(&in_);
        ASSERT_EQ(p.ReadRenderParams(), PF_Err_NONE);
        EXPECT_EQ(p.CheckinRenderParams(&in_), PF_Err_NONE);
    }
    // 144 = 2 × 72: the second record was checked in explicitly, so its destructor added no calls.
    EXPECT_EQ(instance_.Counts().checkin_calls, 144u);
}

// Render threads read their own records at once, interpolated gradients included.
TEST_F(RenderParamsTest, SeveralThreadsReadTheirOwnRecordsAtOnce) {
    instance_.SetGradient("Gradient", "Gradient t 0 sin  r 0 g 0 b 0 a 1", 0.0);
    instance_.SetGradient("Gradient", "Gradient t 1 sin  r 1 g 1 b 1 a 1", 2.0);
    instance_.SetNumber("Scale", 0, 0.0);
    instance_.SetNumber("Scale", 200, 2.0);
    // 30 frames at 30 per second is 1 s, halfway between the keys, so Scale is 100.
    host_.SetTime(30, 1, 30);  // 1 s
    const PF_InData in = host_.MakeInData();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                // Each thread reads through its own copy of the input record.
                PF_InData mine = in;
                RenderParams p(&mine);
                if (p.ReadRenderParams() != PF_Err_NONE || p.Scale != 100.0 ||
                    p.Gradient == nullptr || p.CheckinRenderParams(&mine) != PF_Err_NONE) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // 8 threads × 10 rounds × 72 records.
    EXPECT_EQ(instance_.Counts().checkouts, 8u * 10u * 72u);
    host_.SetTime(0, 1, 30);
}

TEST_F(RenderParamsTest, WithoutTheHostsCallbacksNothingIsReadOrLost) {
    PF_InData in = in_;
    in.inter.checkout_param = nullptr;
    RenderParams unread(&in);
    // Without a checkout callback, nothing is read and the layers stay at -1.
    EXPECT_EQ(unread.ReadRenderParams(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(unread.paramDefs.empty());
    EXPECT_EQ(unread.Layer1, -1);

    RenderParams read(&in_);
    ASSERT_EQ(read.ReadRenderParams(), PF_Err_NONE);
    in = in_;
    in.inter.checkin_param = nullptr;
    // Without a check-in callback, the call fails and all 72 records stay listed.
    EXPECT_EQ(read.CheckinRenderParams(&in), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(read.paramDefs.size(), 72u);  // still to be given back, here by the destructor
}

TEST_F(RenderParamsTest, ANewRecordHoldsZerosAndNoPositions) {
    RenderParams p(&in_);
    // Before any read, the fields are zero, the layer positions are 0 rather than -1, and a
    // check-in makes no host call.
    EXPECT_EQ(p.NoiseVisible, 0.0);
    EXPECT_EQ(p.Gradient, nullptr);
    EXPECT_EQ(p.Layer1, 0);
    EXPECT_TRUE(p.paramDefs.empty());
    EXPECT_EQ(p.LayerWorld(MainParams::Layer1), nullptr);
    EXPECT_EQ(p.CheckinRenderParams(&in_), PF_Err_NONE);
    EXPECT_EQ(instance_.Counts().checkin_calls, 0u);
}

}  // namespace
