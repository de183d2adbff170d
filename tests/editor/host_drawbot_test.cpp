// The host stand-in's Drawbot: what it renders for fills, strokes and images, and how it
// accounts for objects and references.
#include <gtest/gtest.h>

#include "host/canvas.h"
#include "host/drawbot.h"
#include "host/suite_registry.h"
#include "sdk/AE_EffectUISuites.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// Fixture that draws onto a 40 x 20 canvas prefilled with opaque blue, using suites taken from the
// host's registry. Each test gets one drawing reference and the supplier and surface derived from
// it. The live and misuse counts are read after ResetControls, so checks compare against this
// test's own starting point rather than zero.
class HostDrawbotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host::Drawbot::Install();
        host::Drawbot::Instance().ResetControls();
        live_ = host::Drawbot::Instance().Counts().live;
        misuses_ = host::Drawbot::Instance().Counts().misuses;
        auto& registry = host::SuiteRegistry::Instance();
        registry.Acquire(kPFEffectCustomUISuite, 1, reinterpret_cast<const void**>(&ui_));
        registry.Acquire(kDRAWBOT_DrawSuite, 1, reinterpret_cast<const void**>(&draw_));
        registry.Acquire(kDRAWBOT_SupplierSuite, 1, reinterpret_cast<const void**>(&supplier_));
        // The surface suite is taken at version 2 while the others are at version 1; TearDown must
        // release each at the version it was acquired at.
        registry.Acquire(kDRAWBOT_SurfaceSuite, 2, reinterpret_cast<const void**>(&surface_));
        registry.Acquire(kDRAWBOT_PathSuite, 1, reinterpret_cast<const void**>(&path_));
        DRAWBOT_DrawRef reference = nullptr;
        // ASSERT ends SetUp at the first failing step, so no test body runs with a null supplier
        // or surface reference.
        ASSERT_EQ(ui_->PF_GetDrawingReference(canvas_.Context(), &reference), PF_Err_NONE);
        ASSERT_EQ(draw_->GetSupplier(reference, &supplier_ref_), kSPNoError);
        ASSERT_EQ(draw_->GetSurface(reference, &surface_ref_), kSPNoError);
    }
    void TearDown() override {
        for (const char* name : {kPFEffectCustomUISuite, kDRAWBOT_DrawSuite, kDRAWBOT_SupplierSuite,
                                 kDRAWBOT_PathSuite}) {
            host::SuiteRegistry::Instance().Release(name, 1);
        }
        host::SuiteRegistry::Instance().Release(kDRAWBOT_SurfaceSuite, 2);
        // Back to the starting live count only if the test released every path, brush and image it
        // made.
        EXPECT_EQ(host::Drawbot::Instance().Counts().live, live_);
        host::Drawbot::Instance().ResetControls();
    }

    // Returns a new path holding the given rectangles as a generic object reference, so a test can
    // also pass it where a brush belongs. The caller must ReleaseObject it.
    DRAWBOT_ObjectRef Path(std::initializer_list<DRAWBOT_RectF32> rects) {
        DRAWBOT_PathRef path = nullptr;
        EXPECT_EQ(supplier_->NewPath(supplier_ref_, &path), kSPNoError);
        for (const DRAWBOT_RectF32& rect : rects) {
            EXPECT_EQ(path_->AddRect(path, &rect), kSPNoError);
        }
        return path;
    }
    DRAWBOT_ObjectRef Brush(float r, float g, float b) {
        // Alpha is fixed at 1, so filled pixels read back with alpha 255.
        const DRAWBOT_ColorRGBA colour{r, g, b, 1.0f};
        DRAWBOT_BrushRef brush = nullptr;
        EXPECT_EQ(supplier_->NewBrush(supplier_ref_, &colour, &brush), kSPNoError);
        return brush;
    }

    host::Canvas canvas_{40, 20, {0, 0, 255}};
    const PF_EffectCustomUISuite1* ui_ = nullptr;
    const DRAWBOT_DrawbotSuite1* draw_ = nullptr;
    const DRAWBOT_SupplierSuite1* supplier_ = nullptr;
    const DRAWBOT_SurfaceSuite2* surface_ = nullptr;
    const DRAWBOT_PathSuite1* path_ = nullptr;
    DRAWBOT_SupplierRef supplier_ref_ = nullptr;
    DRAWBOT_SurfaceRef surface_ref_ = nullptr;
    size_t live_ = 0;
    size_t misuses_ = 0;
};

TEST_F(HostDrawbotTest, FillRulesDecideWhetherANestedRectangleIsAHole) {
    // Left: even-odd leaves the inner square empty; right: winding fills it.
    const DRAWBOT_ObjectRef even_odd = Path({{0, 0, 20, 20}, {5, 5, 10, 10}});
    const DRAWBOT_ObjectRef winding = Path({{20, 0, 20, 20}, {25, 5, 10, 10}});
    const DRAWBOT_ObjectRef red = Brush(1, 0, 0);
    EXPECT_EQ(surface_->FillPath(surface_ref_, red, even_odd, kDRAWBOT_FillType_EvenOdd),
              kSPNoError);
    EXPECT_EQ(surface_->FillPath(surface_ref_, red, winding, kDRAWBOT_FillType_Winding),
              kSPNoError);
    // (2,2) lies only in the outer even-odd square, (10,10) in its inner square 5..15, which stays
    // canvas blue, and (30,10) in the winding path's inner square 25..35, which is filled red.
    EXPECT_EQ(canvas_.Pixel(2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(canvas_.Pixel(10, 10), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(canvas_.Pixel(30, 10), (Pixel{255, 0, 0, 255}));
    for (DRAWBOT_ObjectRef object : {even_odd, winding, red}) {
        EXPECT_EQ(supplier_->ReleaseObject(object), kSPNoError);
    }
}

TEST_F(HostDrawbotTest, ImagesReadTheirBytesInTheDeclaredLayout) {
    // Both buffers hold the same two pixels, (10,20,30) and (40,50,60), once in 32RGB order and
    // once in 32BGR order. Their zero byte still reads back as alpha 255 on the canvas.
    const uint8_t argb[] = {0, 10, 20, 30, 0, 40, 50, 60};
    const uint8_t bgra[] = {30, 20, 10, 0, 60, 50, 40, 0};
    for (const auto& [bytes, layout] : {std::pair{argb, kDRAWBOT_PixelLayout_32RGB},
                                        std::pair{bgra, kDRAWBOT_PixelLayout_32BGR}}) {
        DRAWBOT_ImageRef image = nullptr;
        // Width 2, height 1, and 8 bytes per row, exactly two 4-byte pixels.
        ASSERT_EQ(supplier_->NewImageFromBuffer(supplier_ref_, 2, 1, 8, layout, bytes, &image),
                  kSPNoError);
        const DRAWBOT_PointF32 origin{3, 4};
        EXPECT_EQ(surface_->DrawImage(surface_ref_, image, &origin, 1.0f), kSPNoError);
        EXPECT_EQ(canvas_.Pixel(3, 4), (Pixel{10, 20, 30, 255})) << layout;
        EXPECT_EQ(canvas_.Pixel(4, 4), (Pixel{40, 50, 60, 255})) << layout;
        EXPECT_EQ(supplier_->ReleaseObject(image), kSPNoError);
    }
}

TEST_F(HostDrawbotTest, StaleAndWrongReferencesAreRefusedAndCounted) {
    const DRAWBOT_ObjectRef path = Path({{0, 0, 4, 4}});
    const DRAWBOT_ObjectRef brush = Brush(1, 1, 1);
    // A brush where a path belongs, and a path where a brush belongs.
    EXPECT_NE(surface_->FillPath(surface_ref_, path, brush, kDRAWBOT_FillType_Winding), kSPNoError);
    EXPECT_EQ(supplier_->ReleaseObject(path), kSPNoError);
    EXPECT_NE(supplier_->ReleaseObject(path), kSPNoError) << "released twice";
    EXPECT_NE(path_->LineTo(path, 1, 1), kSPNoError) << "used after release";
    EXPECT_EQ(supplier_->ReleaseObject(brush), kSPNoError);
    // The swapped FillPath, the double release and the use after release together must raise the
    // misuse count by exactly 4. The brush is released normally, so the live count still returns
    // to its start.
    EXPECT_EQ(host::Drawbot::Instance().Counts().misuses, misuses_ + 4);
    DRAWBOT_DrawRef reference = nullptr;
    EXPECT_NE(ui_->PF_GetDrawingReference(nullptr, &reference), PF_Err_NONE);
}

TEST_F(HostDrawbotTest, InjectedFailuresMakeNothingAndFailingReleasesStillForget) {
    // The second NewBrush call after this fails with 7, so the first Brush call succeeds and the
    // next one fails.
    host::Drawbot::Instance().FailNthCall("NewBrush", 2, 7);
    const DRAWBOT_ObjectRef first = Brush(1, 1, 1);
    const DRAWBOT_ColorRGBA colour{0, 0, 0, 1};
    // A non-null sentinel, so the test can see that the failed call clears its output.
    DRAWBOT_BrushRef second = reinterpret_cast<DRAWBOT_BrushRef>(1);
    EXPECT_EQ(supplier_->NewBrush(supplier_ref_, &colour, &second), 7);
    EXPECT_EQ(second, nullptr);
    // The first ReleaseObject call fails with 9. The live count still returns to its start, so an
    // object whose release failed is forgotten all the same and must not be released again.
    host::Drawbot::Instance().FailNthCall("ReleaseObject", 1, 9);
    EXPECT_EQ(supplier_->ReleaseObject(first), 9);
    EXPECT_EQ(host::Drawbot::Instance().Counts().live, live_);
}

}  // namespace
