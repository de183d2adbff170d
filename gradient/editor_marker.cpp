/*
 * Traces a stop marker as one closed path made of two halves, each shaped by a gradient mode:
 * linear gives a point, sin a rounded side and edge a square side. PathBuilder carries the path
 * error from call to call, so once a segment fails the later ones are skipped and AddMarkerPath
 * returns that error.
 */
#include "gradient/editor_marker.h"

#include "gradient/editor_geometry.h"

namespace {

constexpr float HalfWidth = MarkerHalfWidth;
constexpr float Height = MarkerHeight;

// Runs path calls until the first one fails.
class PathBuilder {
  public:
    PathBuilder(const DRAWBOT_PathSuite1* suite, DRAWBOT_PathRef path)
        : suite_(suite), path_(path) {}

    // MoveTo runs without checking the kept error, so it both starts the outline and sets the
    // first result.
    void MoveTo(float x, float y) { Run(suite_->MoveTo(path_, x, y)); }
    void LineTo(float x, float y) {
        if (err_ == kSPNoError) {
            Run(suite_->LineTo(path_, x, y));
        }
    }
    void BezierTo(DRAWBOT_PointF32 c1, DRAWBOT_PointF32 c2, DRAWBOT_PointF32 end) {
        if (err_ == kSPNoError) {
            Run(suite_->BezierTo(path_, &c1, &c2, &end));
        }
    }
    void Close() {
        if (err_ == kSPNoError) {
            Run(suite_->Close(path_));
        }
    }
    SPErr Result() const { return err_; }

  private:
    void Run(SPErr err) { err_ = err; }
    const DRAWBOT_PathSuite1* suite_;
    DRAWBOT_PathRef path_;
    SPErr err_ = kSPNoError;
};

// From the top centre down to the bottom centre.
void RightHalf(PathBuilder& path, float x, float y, GradientMode mode) {
    switch (mode) {
        case GradientMode::linear:
            // With a marker 5 wide and 15 high, linear touches (x + 5, y + 7.5) and then ends at
            // (x, y + 15), the bottom centre.
            path.LineTo(x + HalfWidth, y + Height / 2);
            path.LineTo(x, y + Height);
            break;
        case GradientMode::sin:
            // Two cubic curves bulge out to the half width at mid-height, and their control points
            // sit halfway in where the curves meet the top and bottom centres.
            path.BezierTo({x + HalfWidth / 2, y}, {x + HalfWidth, y + Height / 4},
                          {x + HalfWidth, y + Height / 2});
            path.BezierTo({x + HalfWidth, y + Height * 3 / 4}, {x + HalfWidth / 2, y + Height},
                          {x, y + Height});
            break;
        case GradientMode::edge:
            path.LineTo(x + HalfWidth, y);
            path.LineTo(x + HalfWidth, y + Height);
            path.LineTo(x, y + Height);
            break;
        default:
            break;  // no segment: the outline stays at the top centre
    }
}

// From where the right half ended back up towards the top centre.
void LeftHalf(PathBuilder& path, float x, float y, GradientMode mode) {
    switch (mode) {
        case GradientMode::linear:
            // Linear's left half ends at the left point, and Close draws the last edge back to the
            // top centre.
            path.LineTo(x - HalfWidth, y + Height / 2);
            break;
        case GradientMode::sin:
            path.BezierTo({x - HalfWidth / 2, y + Height}, {x - HalfWidth, y + Height * 3 / 4},
                          {x - HalfWidth, y + Height / 2});
            path.BezierTo({x - HalfWidth, y + Height / 4}, {x - HalfWidth / 2, y}, {x, y});
            break;
        case GradientMode::edge:
            path.LineTo(x - HalfWidth, y + Height);
            path.LineTo(x - HalfWidth, y);
            break;
        // With no segment here, Close joins the right half's end straight to the top centre.
        default:
            break;
    }
}

}  // namespace

SPErr AddMarkerPath(const DRAWBOT_PathSuite1* suite, DRAWBOT_PathRef path, float x, float y,
                    GradientMode own, GradientMode previous) {
    PathBuilder builder(suite, path);
    builder.MoveTo(x, y);
    RightHalf(builder, x, y, own);
    LeftHalf(builder, x, y, previous);
    builder.Close();
    return builder.Result();
}
