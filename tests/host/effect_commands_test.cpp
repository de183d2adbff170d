// The entry point answers every command value as its table says.
#include <cstring>
#include <stdexcept>
#include <string>

#include "effect/ui_strings.h"
#include "host_fixture.h"
#include "sdk/AE_EffectArb.h"
#include "sdk/AE_EffectSmart.h"
#include "sdk/AE_EffectUI.h"

namespace {

using CommandTest = HostTest;

TEST_F(CommandTest, CommandsWithoutAHandlerAnswerZeroAndTouchNothing) {
    // The list holds commands with no handler plus raw values outside the command set: 29, 1000,
    // -1 and the lowest 32-bit integer.
    for (const PF_Cmd cmd : std::initializer_list<PF_Cmd>{PF_Cmd_UNUSED_0,
                                                          PF_Cmd_DO_DIALOG,
                                                          PF_Cmd_FRAME_SETUP,
                                                          PF_Cmd_RENDER,
                                                          PF_Cmd_FRAME_SETDOWN,
                                                          PF_Cmd_USER_CHANGED_PARAM,
                                                          PF_Cmd_UPDATE_PARAMS_UI,
                                                          PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
                                                          PF_Cmd_COMPLETELY_GENERAL,
                                                          PF_Cmd_QUERY_DYNAMIC_FLAGS,
                                                          PF_Cmd_AUDIO_RENDER,
                                                          PF_Cmd_AUDIO_SETUP,
                                                          PF_Cmd_AUDIO_SETDOWN,
                                                          PF_Cmd_RESERVED1,
                                                          PF_Cmd_RESERVED2,
                                                          PF_Cmd_RESERVED3,
                                                          29,
                                                          1000,
                                                          -1,
                                                          -2147483647 - 1}) {
        SCOPED_TRACE(cmd);
        PF_InData in = host_.MakeInData();
        PF_OutData out{};
        // The 0x5A fill makes any write to out show up in the byte comparison.
        std::memset(&out, 0x5A, sizeof out);
        PF_OutData before = out;
        // A 2x2 image of four bytes per pixel, so rowbytes is 8. Only the first pixel is non-zero,
        // and both checks below show the pixels were left as they were.
        uint8_t pixels[4 * 4] = {1, 2, 3, 4};
        PF_LayerDef output{};
        output.data = pixels;
        output.width = output.height = 2;
        output.rowbytes = 8;
        EXPECT_EQ(host_.Send(cmd, in, out, nullptr, &output, nullptr), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        EXPECT_EQ(pixels[0], 1);
        EXPECT_EQ(pixels[4], 0);
    }
    ExpectNothingOutstanding();
}

TEST_F(CommandTest, AboutIsTheFirstCallOfTheProcessAndWritesNameVersionDescription) {
    ASSERT_EQ(host_.Command(PF_Cmd_ABOUT), PF_Err_NONE);
    // The about text is the name and version line, a carriage return, then UI string 2.
    EXPECT_EQ(std::string(host_.LastOut().return_msg), std::string("Kavel v1.1\r") + UiString(2));
    EXPECT_EQ(host_.LastOut().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    // The event filter found the set built before this first command.
    PF_EventExtra event{};
    // An event for index 25 is answered zero. The event filter is consulted on the first command
    // without failing.
    event.e_type = PF_Event_DRAW;
    event.effect_win.index = 25;
    EXPECT_EQ(host_.Command(PF_Cmd_EVENT, nullptr, nullptr, &event), PF_Err_NONE);
    ExpectNothingOutstanding();
}

TEST_F(CommandTest, AboutWithoutItsSuitesAnswers516AndWritesNothing) {
    // The about command needs the ANSI suite; without it the answer is 516 (BAD_CALLBACK_PARAM)
    // and return_msg stays empty.
    host::SuiteRegistry::Instance().SetMissing(kPFANSISuite, true);
    EXPECT_EQ(host_.Command(PF_Cmd_ABOUT), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(host_.LastOut().return_msg, "");

    PF_InData in = host_.MakeInData();
    // A null suite pointer gives the same answer as a missing suite.
    in.pica_basicP = nullptr;
    PF_OutData out{};
    EXPECT_EQ(host_.Send(PF_Cmd_ABOUT, in, out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(out.return_msg, "");
    ExpectNothingOutstanding();
}

TEST_F(CommandTest, EventsOfOtherControlsAreAnsweredZero) {
    // None of these indices is a gradient control (26 or 60), so each event is answered zero with
    // no output flags set.
    for (const A_long index : {0, 25, 27, 59, 61, 87, -1}) {
        PF_EventExtra event{};
        event.e_type = PF_Event_DRAW;
        event.effect_win.index = index;
        event.effect_win.area = PF_EA_CONTROL;
        EXPECT_EQ(host_.Command(PF_Cmd_EVENT, nullptr, nullptr, &event), PF_Err_NONE);
        EXPECT_EQ(event.evt_out_flags, 0);
    }
    ExpectNothingOutstanding();
}

TEST_F(CommandTest, ArbitraryCallbacksOfOtherParametersAnswer514) {
    PF_ArbParamsExtra arb{};
    arb.which_function = PF_Arbitrary_NEW_FUNC;
    PF_ArbitraryH made = nullptr;
    // A refcon that is not the gradient's, so the callback is refused with 514 and nothing is
    // allocated.
    arb.u.new_func_params.refconPV = reinterpret_cast<void*>(0x1234);
    arb.u.new_func_params.arbPH = &made;
    EXPECT_EQ(host_.Command(PF_Cmd_ARBITRARY_CALLBACK, nullptr, nullptr, &arb),
              PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_EQ(made, nullptr);
    ExpectNothingOutstanding();
}

// A pre-render callback that answers a fixed rectangle or a fixed error.
struct FakeLayer {
    // Static, because the checkout callback is a plain function pointer and has nowhere else to
    // keep state between calls.
    static inline PF_CheckoutResult result{};
    static inline PF_Err error = PF_Err_NONE;
    static inline PF_RenderRequest seen{};
    static inline A_long seen_index = -1;
    static PF_Err Checkout(PF_ProgPtr, PF_ParamIndex index, A_long, const PF_RenderRequest* req,
                           A_long, A_long, A_u_long, PF_CheckoutResult* out) {
        seen = *req;
        seen_index = index;
        *out = result;
        return error;
    }
};

// Pre-render checks out parameter 0 with the host's output request unchanged. It copies both
// result rectangles of the checkout into its output.
TEST_F(CommandTest, PreRenderMergesTheInputsRectanglesOrPassesTheCallbacksError) {
    PF_PreRenderInput input{};
    input.output_request.rect = {1, 2, 3, 4};
    input.output_request.channel_mask = 15;
    PF_PreRenderOutput output{};
    PF_PreRenderCallbacks callbacks{FakeLayer::Checkout, nullptr};
    PF_PreRenderExtra extra{&input, &output, &callbacks};

    FakeLayer::result.result_rect = {0, 0, 64, 48};
    FakeLayer::result.max_result_rect = {-8, -8, 72, 56};
    ASSERT_EQ(host_.Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &extra), PF_Err_NONE);
    EXPECT_EQ(FakeLayer::seen_index, 0);
    EXPECT_EQ(FakeLayer::seen.rect.right, 3);
    EXPECT_EQ(FakeLayer::seen.channel_mask, 15);
    EXPECT_EQ(output.result_rect.right, 64);
    EXPECT_EQ(output.max_result_rect.left, -8);

    PF_PreRenderOutput untouched{};
    untouched.result_rect = {5, 5, 6, 6};
    extra.output = &untouched;
    // When checkout fails, its error is the answer and the output rectangles are left untouched.
    FakeLayer::error = PF_Interrupt_CANCEL;
    EXPECT_EQ(host_.Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &extra),
              PF_Interrupt_CANCEL);
    EXPECT_EQ(untouched.result_rect.left, 5);
    EXPECT_EQ(untouched.result_rect.right, 6);
    // Reset, because the static field would otherwise carry the error into later tests.
    FakeLayer::error = PF_Err_NONE;
}

}  // namespace

namespace {

// Whatever a command lets escape ends at the entry point: integers become the answer,
// anything else 4.
struct ThrowingLayer {
    // Selects what Checkout throws: 0 a std::runtime_error, 1 and 2 PF_Err values, any other value
    // a double.
    static inline int mode = 0;
    static PF_Err Checkout(PF_ProgPtr, PF_ParamIndex, A_long, const PF_RenderRequest*, A_long,
                           A_long, A_u_long, PF_CheckoutResult*) {
        switch (mode) {
            case 0:
                throw std::runtime_error("Failed to get Id for section MainParams");
            case 1:
                throw PF_Err{7};
            case 2:
                throw PF_Err_INTERNAL_STRUCT_DAMAGED;
            default:
                throw 3.5;
        }
    }
};

TEST_F(CommandTest, TheEntryPointTurnsEveryExceptionIntoAnAnswer) {
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    PF_PreRenderCallbacks callbacks{ThrowingLayer::Checkout, nullptr};
    PF_PreRenderExtra extra{&input, &output, &callbacks};
    // A thrown PF_Err is passed through as the answer, whatever its value. Both the runtime_error
    // and the double become OUT_OF_MEMORY.
    const std::pair<int, PF_Err> cases[] = {{0, PF_Err_OUT_OF_MEMORY},
                                            {1, 7},
                                            {2, PF_Err_INTERNAL_STRUCT_DAMAGED},
                                            {3, PF_Err_OUT_OF_MEMORY}};
    for (const auto& [mode, answer] : cases) {
        ThrowingLayer::mode = mode;
        EXPECT_EQ(host_.Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &extra), answer)
            << "mode " << mode;
    }
    ExpectNothingOutstanding();
}

}  // namespace

namespace {

// Host records without what a command needs are answered 516, not followed.
TEST_F(CommandTest, MissingExtraRecordsAreRefused) {
    // A null extra record is refused before any use of it.
    EXPECT_EQ(host_.Command(PF_Cmd_EVENT, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host_.Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    // A pre-render record without a checkout callback, or without an output, is refused with 516
    // before anything is called.
    PF_PreRenderCallbacks no_checkout{nullptr, nullptr};
    PF_PreRenderExtra without_callback{&input, &output, &no_checkout};
    PF_PreRenderExtra without_output{&input, nullptr, &no_checkout};
    for (PF_PreRenderExtra* extra : {&without_callback, &without_output}) {
        EXPECT_EQ(host_.Command(PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, extra),
                  PF_Err_BAD_CALLBACK_PARAM);
    }
    ExpectNothingOutstanding();
}

}  // namespace

namespace {

// The set of the two gradient controls is there before the first command of the process is
// dispatched: their events reach the editor (which refuses a call without parameters).
TEST_F(CommandTest, TheFirstCallMayBeAnEventOfAGradientControl) {
    // Indices 26 and 60 are the gradient controls. Their events reach the editor, which answers
    // 516 here because no parameters are passed.
    for (const A_long index : {26, 60}) {
        PF_EventExtra event{};
        event.e_type = PF_Event_DRAW;
        event.effect_win.index = index;
        EXPECT_EQ(host_.Command(PF_Cmd_EVENT, nullptr, nullptr, &event), PF_Err_BAD_CALLBACK_PARAM)
            << index;
    }
    ExpectNothingOutstanding();
}

}  // namespace
