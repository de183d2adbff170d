// Drawing of a gradient control: the Drawbot calls where the numbers matter, the rendered
// picture where the picture matters, and every failure giving back what it took.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "editor_fixture.h"

namespace {

using host::DrawbotCall;
using Pixel = std::array<uint8_t, 4>;

// Each Draw clears the recorded Drawbot calls first, so Calls, Names, Named and Marker describe
// that draw only.
class EditorDrawTest : public EditorTest {
  protected:
    // Draws the control into a canvas of its own size and records the calls it made.
    PF_Err Draw(host::Canvas& canvas) {
        host::Drawbot::Instance().ClearCalls();
        return Events().Draw(canvas);
    }
    static std::vector<DrawbotCall> Calls() { return host::Drawbot::Instance().Calls(); }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const DrawbotCall& call : Calls()) {
            names.push_back(call.name);
        }
        return names;
    }
    // Matching calls keep their recorded order, so Named("NewBrush")[1] is the second brush made
    // in the draw.
    static std::vector<DrawbotCall> Named(const std::string& name) {
        std::vector<DrawbotCall> named;
        for (const DrawbotCall& call : Calls()) {
            if (call.name == name) {
                named.push_back(call);
            }
        }
        return named;
    }
    // The path calls of the n-th marker (0-based): from its MoveTo to its Close.
    static std::vector<DrawbotCall> Marker(size_t n) {
        std::vector<DrawbotCall> marker;
        size_t seen = 0;
        bool inside = false;
        for (const DrawbotCall& call : Calls()) {
            if (call.name == "MoveTo") {
                inside = seen++ == n;
            }
            if (inside) {
                marker.push_back(call);
                if (call.name == "Close") {
                    break;
                }
            }
        }
        return marker;
    }
    // Maps a 16-bit channel to 0..1, so 65535 gives 1.0. The product with the reciprocal is the
    // exact float that the brush arguments are compared against.
    static float AppChannel(A_u_short channel) {
        return static_cast<float>(channel) * (1.0f / 65535.0f);
    }
};

// Compares names and numbers; the numbers as the floats the effect computed.
void ExpectCalls(const std::vector<DrawbotCall>& actual, const std::vector<DrawbotCall>& expected,
                 const std::string& what) {
    // The sizes are asserted first so the indexed comparisons below stay in range.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << what << ", call " << i;
        EXPECT_EQ(actual[i].args, expected[i].args) << what << ", call " << i;
    }
}

// Taking floats means each expected argument is a float widened to double. This matches the float
// values recorded from the effect.
DrawbotCall Line(float x, float y) {
    return {"LineTo", {x, y}};
}
DrawbotCall Bezier(float x1, float y1, float x2, float y2, float x3, float y3) {
    return {"BezierTo", {x1, y1, x2, y2, x3, y3}};
}

// A 150 x 50 frame gives a bar 138 wide and 34 high. It is drawn at column 6, with row bytes of 4
// x 138. The background rectangle is offset by half a pixel to 0.5, 0.5.
TEST_F(EditorDrawTest, NumbersOfA150x50Control) {
    Use({Stop(0.5f, 2, 1.0f, 0.5f, 0.25f, 0.0f)});
    host::Canvas canvas(150, 50);
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_EQ(Names(),
              (std::vector<std::string>{
                  "PF_GetDrawingReference", "GetSupplier", "GetSurface",
                  // background
                  "NewPath", "NewBrush", "AddRect", "FillPath",
                  // layout: the default supplier prefers and supports BGRA
                  "PrefersPixelLayoutARGB", "PrefersPixelLayoutBGRA", "SupportsPixelLayoutBGRA",
                  // bar
                  "NewImageFromBuffer", "DrawImage",
                  // marker
                  "NewPen", "NewPath", "MoveTo", "LineTo", "LineTo", "LineTo", "LineTo", "LineTo",
                  "Close", "NewBrush", "FillPath", "StrokePath",
                  // marker brush and path; image, background brush and path; pen
                  "ReleaseObject", "ReleaseObject", "ReleaseObject", "ReleaseObject",
                  "ReleaseObject", "ReleaseObject"}));
    // The expected background brush and pen repeat the red channel of the panel colours in all
    // three colour components.
    const float bg = AppChannel(host::DefaultPanelBackground.red);
    const float text = AppChannel(host::DefaultPanelText.red);
    EXPECT_EQ(Named("NewBrush")[0].args, (std::vector<double>{bg, bg, bg, 1.0}));
    EXPECT_EQ(Named("AddRect")[0].args, (std::vector<double>{0.5, 0.5, 150, 50}));
    EXPECT_EQ(Named("FillPath")[0].args, (std::vector<double>{kDRAWBOT_FillType_Winding}));
    EXPECT_EQ(Named("NewImageFromBuffer")[0].args,
              (std::vector<double>{138, 34, 4 * 138, kDRAWBOT_PixelLayout_32BGR}));
    EXPECT_EQ(Named("DrawImage")[0].args, (std::vector<double>{6, 0, 1.0}));
    EXPECT_EQ(Named("NewPen")[0].args, (std::vector<double>{text, text, text, 1.0, 1.0}));
    // The stop's alpha 0 does not reach the marker.
    EXPECT_EQ(Named("NewBrush")[1].args, (std::vector<double>{1.0, 0.5, 0.25, 1.0}));
    EXPECT_EQ(Named("FillPath")[1].args, (std::vector<double>{kDRAWBOT_FillType_EvenOdd}));
    // The stop at 0.5 lies at column 6.5 + 69 = 75.5. The marker is 10 wide and 15 high, running
    // from the bar's bottom at 34.5 down to 49.5. Mode 2 outlines it with straight edges: top
    // centre, right side, bottom, left side, then Close.
    ExpectCalls(Marker(0),
                {{"MoveTo", {75.5, 34.5}},
                 Line(80.5f, 34.5f),
                 Line(80.5f, 49.5f),
                 Line(75.5f, 49.5f),
                 Line(70.5f, 49.5f),
                 Line(70.5f, 34.5f),
                 {"Close", {}}},
                "edge marker at 0.5");
}

// The right half of the second marker follows that stop's own mode, and the left half follows the
// mode of the stop before it. Mode 0 gives one diagonal line to mid-height, mode 1 two Beziers,
// and mode 2 square corners. Modes 5 and 7 add no calls for their half.
TEST_F(EditorDrawTest, MarkerHalvesFollowTheModesOfTheSegmentsMeetingAtTheStop) {
    // The second stop sits at 0.75: x = R(103.5) + 6.5 = 110.5 (halves away from zero).
    const float x = 110.5f;
    const float y = 34.5f;
    const std::vector<DrawbotCall> right_linear = {Line(x + 5, y + 7.5f), Line(x, y + 15)};
    const std::vector<DrawbotCall> right_sin = {
        Bezier(x + 2.5f, y, x + 5, y + 3.75f, x + 5, y + 7.5f),
        Bezier(x + 5, y + 11.25f, x + 2.5f, y + 15, x, y + 15)};
    const std::vector<DrawbotCall> right_edge = {Line(x + 5, y), Line(x + 5, y + 15),
                                                 Line(x, y + 15)};
    const std::vector<DrawbotCall> left_linear = {Line(x - 5, y + 7.5f)};
    const std::vector<DrawbotCall> left_sin = {
        Bezier(x - 2.5f, y + 15, x - 5, y + 11.25f, x - 5, y + 7.5f),
        Bezier(x - 5, y + 3.75f, x - 2.5f, y, x, y)};
    const std::vector<DrawbotCall> left_edge = {Line(x - 5, y + 15), Line(x - 5, y)};
    struct Case {
        int32_t own, previous;
        std::vector<DrawbotCall> right, left;
    };
    // In each case, own sets the mode of the stop at 0.75 and previous the mode of the stop at
    // 0.25.
    const Case cases[] = {
        {0, 0, right_linear, left_linear},
        {1, 1, right_sin, left_sin},
        {2, 2, right_edge, left_edge},
        {1, 2, right_sin, left_edge},
        {0, 1, right_linear, left_sin},
        {5, 2, {}, left_edge},
        {2, 5, right_edge, {}},
        {7, 7, {}, {}},
    };
    for (const Case& c : cases) {
        Use({Stop(0.25f, c.previous, 0, 0, 0), Stop(0.75f, c.own, 1, 1, 1)});
        host::Canvas canvas(150, 50);
        ASSERT_EQ(Draw(canvas), PF_Err_NONE);
        // Every marker path starts at its top centre, adds the right half and then the left half,
        // and ends with Close.
        std::vector<DrawbotCall> expected = {{"MoveTo", {x, y}}};
        expected.insert(expected.end(), c.right.begin(), c.right.end());
        expected.insert(expected.end(), c.left.begin(), c.left.end());
        expected.push_back({"Close", {}});
        ExpectCalls(Marker(1), expected,
                    "own " + std::to_string(c.own) + ", previous " + std::to_string(c.previous));
    }
}

TEST_F(EditorDrawTest, FirstMarkerOfTheDefaultNoiseGradientHasAStraightLeftSide) {
    Use(BlackToWhite);
    host::Canvas canvas(150, 50);
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    // The first stop sits at 0.0, so its marker is centred on column 6.5. Its right half is
    // rounded and its left side straight.
    const float x = 6.5f;
    const float y = 34.5f;
    ExpectCalls(Marker(0),
                {{"MoveTo", {x, y}},
                 Bezier(x + 2.5f, y, x + 5, y + 3.75f, x + 5, y + 7.5f),
                 Bezier(x + 5, y + 11.25f, x + 2.5f, y + 15, x, y + 15),
                 Line(x - 5, y + 15),
                 Line(x - 5, y),
                 {"Close", {}}},
                "stop at 0.0");
    const std::vector<DrawbotCall> second = Marker(1);
    ASSERT_EQ(second.size(), 6u);
    // 144.5 is 6.5 + 138, the bar's right end. Four Bezier calls mean the second marker is rounded
    // on both sides.
    EXPECT_EQ(second[0].args, (std::vector<double>{144.5, 34.5}));
    for (size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(second[i].name, "BezierTo");
    }
}

TEST_F(EditorDrawTest, PixelLayoutIsTakenOnlyWhenPreferredAndSupported) {
    struct Case {
        const char* what;
        // Going by the case names, the answers are in the order: prefers ARGB, supports ARGB,
        // prefers BGRA, supports BGRA.
        host::PixelLayoutAnswers answers;
        const char* failing_query;
        PF_Err result;
        int layout;  // -1: no image
    };
    // ARGB is asked about first. A layout is used only when it is both preferred and supported. A
    // failed preference query answers out of memory, while a failed support query passes its own
    // code 9 through.
    const Case cases[] = {
        {"prefers ARGB",
         {true, true, false, false},
         nullptr,
         PF_Err_NONE,
         kDRAWBOT_PixelLayout_32RGB},
        {"prefers BGRA",
         {false, false, true, true},
         nullptr,
         PF_Err_NONE,
         kDRAWBOT_PixelLayout_32BGR},
        {"prefers neither", {false, true, false, true}, nullptr, PF_Err_OUT_OF_MEMORY, -1},
        {"prefers ARGB without supporting it",
         {true, false, true, true},
         nullptr,
         PF_Err_OUT_OF_MEMORY,
         -1},
        {"prefers BGRA without supporting it",
         {false, false, true, false},
         nullptr,
         PF_Err_OUT_OF_MEMORY,
         -1},
        {"ARGB preference query fails",
         {true, true, true, true},
         "PrefersPixelLayoutARGB",
         PF_Err_OUT_OF_MEMORY,
         -1},
        {"BGRA preference query fails",
         {false, true, true, true},
         "PrefersPixelLayoutBGRA",
         PF_Err_OUT_OF_MEMORY,
         -1},
        {"ARGB support query fails", {true, true, true, true}, "SupportsPixelLayoutARGB", 9, -1},
        {"BGRA support query fails", {false, true, true, true}, "SupportsPixelLayoutBGRA", 9, -1},
    };
    // The default panel background shows wherever neither the bar nor a marker is drawn.
    const Pixel panel{0x33, 0x33, 0x33, 255};
    for (const Case& c : cases) {
        Use({Stop(0.0f, 1, 1.0f, 0.5f, 0.25f)});
        host::Drawbot::Instance().SetPixelLayouts(c.answers);
        if (c.failing_query != nullptr) {
            host::Drawbot::Instance().FailNthCall(c.failing_query, 1, 9);
        }
        host::Canvas canvas(150, 50);
        EXPECT_EQ(Draw(canvas), c.result) << c.what;
        EXPECT_EQ(Handled(), c.result == PF_Err_NONE) << c.what;
        const std::vector<DrawbotCall> images = Named("NewImageFromBuffer");
        if (c.layout < 0) {
            EXPECT_TRUE(images.empty()) << c.what;
            EXPECT_TRUE(Named("NewPen").empty()) << c.what;
            EXPECT_EQ(canvas.Pixel(6, 10), panel) << c.what << ": the background only";
        } else {
            ASSERT_EQ(images.size(), 1u) << c.what;
            EXPECT_EQ(images[0].args[3], c.layout) << c.what;
            // Either layout shows the same colour: 255, 127, 63.
            EXPECT_EQ(canvas.Pixel(6, 10), (Pixel{255, 127, 63, 255})) << c.what;
        }
        // When ARGB is preferred but not supported, the BGRA preference is never queried.
        if (std::string(c.what).find("ARGB without") != std::string::npos) {
            EXPECT_TRUE(Named("PrefersPixelLayoutBGRA").empty()) << "no fall back to BGRA";
        }
        // Resetting the answers and any failure injection keeps one case's setup from reaching the
        // next.
        host::Drawbot::Instance().ResetControls();
    }
}

TEST_F(EditorDrawTest, BarChannelsAreHeldToTheByteRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r, g, b;
        Pixel shown;
    };
    // Channels are clamped to the byte range and then truncated. 0.5 gives 127 (127.5), 0.25 gives
    // 63 (63.75), -0.1 gives 0 and 1.2 gives 255. NaN shows as 0, and huge values clamp to 255 or
    // 0.
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, {255, 127, 0, 255}},
        {1.2f, -0.1f, 0.25f, {255, 0, 63, 255}},
        {nan, 2e10f, -3e10f, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        Use({Stop(0.0f, 1, c.r, c.g, c.b)});
        host::Canvas canvas(150, 50);
        ASSERT_EQ(Draw(canvas), PF_Err_NONE);
        // The pixels at (6, 0) and (143, 33) are the bar's top-left and bottom-right corners.
        EXPECT_EQ(canvas.Pixel(6, 0), c.shown) << c.r << ", " << c.g << ", " << c.b;
        EXPECT_EQ(canvas.Pixel(143, 33), c.shown) << c.r << ", " << c.g << ", " << c.b;
        // The stored value is untouched.
        EXPECT_EQ(Value()[0], Stop(0.0f, 1, c.r, c.g, c.b));
    }
}

// The canvas starts magenta, so any pixel the draw skipped would stand out against the expected
// colours.
TEST_F(EditorDrawTest, RenderedControlShowsBackgroundBarAndMarkers) {
    Use({Stop(0.0f, 2, 0, 0, 0), Stop(0.5f, 2, 1, 0, 0, 0.0f), Stop(1.0f, 1, 1, 1, 1)});
    host::Canvas canvas(150, 50, {255, 0, 255});
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    const Pixel panel{0x33, 0x33, 0x33, 255};
    const Pixel outline{0xC8, 0xC8, 0xC8, 255};
    const Pixel black{0, 0, 0, 255};
    const Pixel red{255, 0, 0, 255};
    // Background over the whole control, outside the bar and the markers.
    EXPECT_EQ(canvas.Pixel(2, 10), panel);
    EXPECT_EQ(canvas.Pixel(147, 10), panel);
    EXPECT_EQ(canvas.Pixel(40, 42), panel);
    // The bar: edge segments hold their lower stop's colour; stop alpha is ignored.
    EXPECT_EQ(canvas.Pixel(6, 0), black);
    // The stop at 0.5 falls on bar column 69, which is canvas column 75. Column 74 still belongs
    // to the black edge segment.
    EXPECT_EQ(canvas.Pixel(74, 33), black);
    EXPECT_EQ(canvas.Pixel(75, 33), red);
    EXPECT_EQ(canvas.Pixel(143, 20), red);
    EXPECT_EQ(canvas.Pixel(5, 20), panel) << "left of the bar";
    EXPECT_EQ(canvas.Pixel(144, 20), panel) << "right of the bar";
    EXPECT_EQ(canvas.Pixel(40, 34), panel) << "below the bar, between the markers";
    EXPECT_EQ(canvas.Pixel(75, 34), outline) << "top edge of the second marker";
    // First marker: a 10 x 15 rectangle centred on column 6.5, outlined in the text colour.
    EXPECT_EQ(canvas.Pixel(3, 34), outline);
    EXPECT_EQ(canvas.Pixel(1, 40), outline);
    EXPECT_EQ(canvas.Pixel(11, 40), outline);
    EXPECT_EQ(canvas.Pixel(4, 42), black);
    EXPECT_EQ(canvas.Pixel(9, 42), black);
    // Second marker filled opaque red although the stop's alpha is 0.
    EXPECT_EQ(canvas.Pixel(75, 42), red);
    EXPECT_EQ(canvas.Pixel(71, 42), red);
    // Third marker, rounded on both sides, white.
    EXPECT_EQ(canvas.Pixel(144, 42), (Pixel{255, 255, 255, 255}));
}

// Bar column i shows the gradient at i/138. The last column, 137, samples just below 1 and never
// reaches pure white.
TEST_F(EditorDrawTest, LastBarColumnShowsTheGradientJustBeforeOne) {
    Use({Stop(0.0f, 0, 0, 0, 0), Stop(1.0f, 0, 1, 1, 1)});
    host::Canvas canvas(150, 50);
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    EXPECT_EQ(canvas.Pixel(6, 10), (Pixel{0, 0, 0, 255}));
    // 137/138 of white: 253.15 truncated.
    EXPECT_EQ(canvas.Pixel(143, 10), (Pixel{253, 253, 253, 255}));
}

TEST_F(EditorDrawTest, SmallControlsAndEmptyGradients) {
    struct Case {
        const char* what;
        std::vector<FlatStop> stops;
        PF_Rect frame;
        bool bar;
        std::vector<std::vector<double>> marker_tops;
    };
    // PF_Rect is left, top, right, bottom. With frame {10, 20, 160, 32}, the marker lands at 10 +
    // 6.5 + 69 = 85.5 and the top row at 20.5. A 12-wide frame leaves bar width 0, so both stops
    // sit on 6.5. A 10-wide frame gives width -2, putting the stop at 1 at 6.5 - 2 = 4.5.
    const Case cases[] = {
        {"16 pixels high: no bar, markers at the top",
         {Stop(0.5f, 1, 1, 0, 0)},
         PF_Rect{0, 0, 150, 16},
         false,
         {{75.5, 0.5}}},
        {"12 pixels high, offset: markers at top + 0.5",
         {Stop(0.5f, 1, 1, 0, 0)},
         PF_Rect{10, 20, 160, 32},
         false,
         {{85.5, 20.5}}},
        {"bar width 0: no bar, every marker on column 6.5",
         {Stop(0.0f, 1, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)},
         PF_Rect{0, 0, 12, 50},
         false,
         {{6.5, 34.5}, {6.5, 34.5}}},
        {"bar width -2: markers where the formula puts them",
         {Stop(0.0f, 1, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)},
         PF_Rect{0, 0, 10, 50},
         false,
         {{6.5, 34.5}, {4.5, 34.5}}},
        {"no stops: a bar, no markers", {}, Frame150x50, true, {}},
    };
    for (const Case& c : cases) {
        Use(c.stops, c.frame);
        // The canvas is larger than every frame in the table, so offset frames still fit.
        host::Canvas canvas(200, 60);
        ASSERT_EQ(Draw(canvas), PF_Err_NONE) << c.what;
        EXPECT_TRUE(Handled()) << c.what;
        EXPECT_EQ(Named("NewImageFromBuffer").size(), c.bar ? 1u : 0u) << c.what;
        const std::vector<DrawbotCall> moves = Named("MoveTo");
        ASSERT_EQ(moves.size(), c.marker_tops.size()) << c.what;
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].args, c.marker_tops[i]) << c.what << ", marker " << i;
        }
    }
}

TEST_F(EditorDrawTest, EmptyGradientShowsABlackBar) {
    Use({});
    // The white canvas shows that the black bar is actually painted, not left as background.
    host::Canvas canvas(150, 50, {255, 255, 255});
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    EXPECT_EQ(canvas.Pixel(6, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(canvas.Pixel(143, 33), (Pixel{0, 0, 0, 255}));
}

TEST_F(EditorDrawTest, OutsideTheControlAreaOnlyTheQueriesRun) {
    Use(BlackToWhite);
    Events().SetArea(PF_EA_PARAM_TITLE);
    host::Canvas canvas(150, 50, {255, 0, 255});
    // The count is taken before drawing to check that this draw acquires the app suite exactly
    // once.
    const size_t app = host::SuiteRegistry::Instance().Acquisitions(kPFAppSuite);
    ASSERT_EQ(Draw(canvas), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"PF_GetDrawingReference", "GetSupplier", "GetSurface"}));
    EXPECT_EQ(host::SuiteRegistry::Instance().Acquisitions(kPFAppSuite), app + 1);
    // Outside the control area nothing is painted, so the magenta fill is still there.
    EXPECT_EQ(canvas.Pixel(75, 25), (Pixel{255, 0, 255, 255}));

    // There, a failed query is answered as it is.
    host::AppSuite::Instance().SetColourErrors(7, PF_Err_NONE);
    EXPECT_EQ(Draw(canvas), 7);
    EXPECT_FALSE(Handled());
}

TEST_F(EditorDrawTest, EveryFailureIsAnsweredAndGivesEverythingBack) {
    auto& drawbot = host::Drawbot::Instance();
    auto& registry = host::SuiteRegistry::Instance();
    // fail returns a closure, so each failure is injected only when its case runs, after Use.
    auto fail = [&drawbot](const char* call, size_t nth, SPErr err) {
        return [&drawbot, call, nth, err] { drawbot.FailNthCall(call, nth, err); };
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        PF_Err result;
        const char* message;
    };
    // Failed Drawbot calls that make objects, and every background step, answer out of memory.
    // Failed marker drawing calls and the image calls pass their code 9 through. Each release
    // failure keeps the code its case lists.
    const Case cases[] = {
        {"a Drawbot suite missing", [&] { registry.SetMissing(kDRAWBOT_SurfaceSuite, true); },
         PF_Err_BAD_CALLBACK_PARAM, "Not able to acquire AEFX Suite."},
        {"a Drawbot suite not released",
         [&] { registry.SetReleaseFails(kDRAWBOT_PathSuite, true); }, PF_Err_BAD_CALLBACK_PARAM,
         "Not able to release AEFX Suite."},
        {"custom UI suite missing", [&] { registry.SetMissing(kPFEffectCustomUISuite, true); },
         PF_Err_OUT_OF_MEMORY, "Not able to acquire AEFX Suite."},
        {"no drawing reference", fail("PF_GetDrawingReference", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"no supplier", fail("GetSupplier", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"no surface", fail("GetSurface", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"app suite missing", [&] { registry.SetMissing(kPFAppSuite, true); }, PF_Err_OUT_OF_MEMORY,
         "Not able to acquire AEFX Suite."},
        {"no background colour", [] { host::AppSuite::Instance().SetColourErrors(7, 0); },
         PF_Err_OUT_OF_MEMORY, ""},
        {"no text colour", [] { host::AppSuite::Instance().SetColourErrors(0, 7); },
         PF_Err_OUT_OF_MEMORY, ""},
        {"app suite not released", [&] { registry.SetReleaseFails(kPFAppSuite, true); },
         PF_Err_OUT_OF_MEMORY, "Not able to release AEFX Suite."},
        {"background path", fail("NewPath", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"background brush", fail("NewBrush", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"background rectangle", fail("AddRect", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"background fill", fail("FillPath", 1, 7), PF_Err_OUT_OF_MEMORY, ""},
        {"no bar buffer", [] { host::HandleLedger::Instance().FailNthNew(1); },
         PF_Err_OUT_OF_MEMORY, ""},
        {"bar buffer not locked", [] { host::HandleLedger::Instance().FailNthLock(2); },
         PF_Err_OUT_OF_MEMORY, ""},
        {"bar image", fail("NewImageFromBuffer", 1, 9), 9, ""},
        {"bar drawing", fail("DrawImage", 1, 9), 9, ""},
        {"pen", fail("NewPen", 1, 9), PF_Err_OUT_OF_MEMORY, ""},
        {"marker path", fail("NewPath", 2, 9), PF_Err_OUT_OF_MEMORY, ""},
        {"marker outline", fail("LineTo", 2, 9), 9, ""},
        {"marker close", fail("Close", 1, 9), 9, ""},
        {"marker brush", fail("NewBrush", 2, 9), PF_Err_OUT_OF_MEMORY, ""},
        {"marker fill", fail("FillPath", 2, 9), 9, ""},
        {"marker stroke", fail("StrokePath", 1, 9), 9, ""},
        {"marker brush not released", fail("ReleaseObject", 1, 9), PF_Err_OUT_OF_MEMORY, ""},
        {"marker path not released", fail("ReleaseObject", 2, 9), PF_Err_OUT_OF_MEMORY, ""},
        // Two markers: objects 5 to 8 are the image, background brush and path, and the pen.
        {"image not released", fail("ReleaseObject", 5, 9), 9, ""},
        {"background brush not released", fail("ReleaseObject", 6, 9), 9, ""},
        {"background path not released", fail("ReleaseObject", 7, 9), 9, ""},
        {"pen not released", fail("ReleaseObject", 8, 9), PF_Err_OUT_OF_MEMORY, ""},
        {"handle suite missing", [&] { registry.SetMissing(kPFHandleSuite, true); },
         PF_Err_BAD_CALLBACK_PARAM, ""},
    };
    // Both stops use mode 2, so each marker is an edge marker like the one in the first test.
    for (const Case& c : cases) {
        Use({Stop(0.25f, 2, 1, 0, 0), Stop(0.75f, 2, 0, 0, 1)});
        host::Canvas canvas(150, 50);
        c.arrange();
        EXPECT_EQ(Draw(canvas), c.result) << c.what;
        // Controls are reset straight after the draw, before the checks, so no failure injection
        // outlives its case.
        registry.ResetControls();
        drawbot.ResetControls();
        host::AppSuite::Instance().ResetControls();
        EXPECT_FALSE(Handled()) << c.what;
        EXPECT_EQ(Message(), c.message) << c.what;
        // No Drawbot object may still be live, whichever step failed.
        EXPECT_EQ(drawbot.Counts().live, 0u) << c.what;
        ExpectNothingOutstanding(1);
    }
}

// The bar would be 70000 - 12 = 69988 wide and 70000 - 16 = 69984 high. Its byte count is checked
// before any handle is made, so the ledger's made count does not move.
TEST_F(EditorDrawTest, BarTooLargeForAHostHandleIsRefusedBeforeAllocating) {
    // 69988 x 69984 x 4 bytes do not fit a 32-bit size.
    Use(BlackToWhite, PF_Rect{0, 0, 70000, 70000});
    host::Canvas canvas(150, 50);
    const size_t made = host::HandleLedger::Instance().Counts().made;
    EXPECT_EQ(Draw(canvas), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host::HandleLedger::Instance().Counts().made, made);
    EXPECT_FALSE(Handled());
    EXPECT_TRUE(Named("NewImageFromBuffer").empty());
    EXPECT_TRUE(Named("NewPen").empty());
}

TEST_F(EditorDrawTest, MarkersStopAtTheFirstFailingOne) {
    Use({Stop(0.25f, 2, 1, 0, 0), Stop(0.5f, 2, 0, 1, 0), Stop(0.75f, 2, 0, 0, 1)});
    // The stroke fails on the second marker, so the third marker's path is never started, and the
    // objects already made are all released.
    host::Drawbot::Instance().FailNthCall("StrokePath", 2, 9);
    host::Canvas canvas(150, 50);
    EXPECT_EQ(Draw(canvas), 9);
    EXPECT_EQ(Named("MoveTo").size(), 2u);
    EXPECT_EQ(host::Drawbot::Instance().Counts().live, 0u);
}

TEST_F(EditorDrawTest, ReleaseFailureOfTheCustomUiSuiteIsIgnored) {
    Use(BlackToWhite);
    // A failed release of the custom UI suite leaves the result at PF_Err_NONE and the event
    // handled.
    host::SuiteRegistry::Instance().SetReleaseFails(kPFEffectCustomUISuite, true);
    host::Canvas canvas(150, 50);
    EXPECT_EQ(Draw(canvas), PF_Err_NONE);
    host::SuiteRegistry::Instance().ResetControls();
    EXPECT_TRUE(Handled());
}

// With a value handle that has no memory, the draw answers out of memory before any image is
// drawn. Every Drawbot object is still given back.
TEST_F(EditorDrawTest, ValueWithoutMemoryAnswersOutOfMemoryWhenTheBarNeedsIt) {
    Use(BlackToWhite);
    const PF_Handle empty = host::HandleLedger::Instance().NewEmpty();
    params_[Index].u.arb_d.value = empty;
    host::Canvas canvas(150, 50);
    EXPECT_EQ(Draw(canvas), PF_Err_OUT_OF_MEMORY);
    // The fixture's handle is restored before the empty one is disposed, keeping the
    // outstanding-count check valid.
    params_[Index].u.arb_d.value = value_;
    host::HandleLedger::Instance().Dispose(empty);
    EXPECT_FALSE(Handled());
    EXPECT_EQ(Named("DrawImage").size(), 0u);
    EXPECT_EQ(host::Drawbot::Instance().Counts().live, 0u);
    ExpectNothingOutstanding(1);
}

}  // namespace
