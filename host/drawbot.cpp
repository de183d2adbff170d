/*
 * Backs the custom-UI and Drawbot suites with Cairo drawing into registered Canvas objects. One
 * Drawbot instance holds, under one mutex, the live canvases, the objects handed out, a call log,
 * injected failures per call name, and counters. Each suite function locks the mutex, logs itself
 * through Call, which may answer an injected error, and then resolves its references. A canvas
 * reference is the address of one of a canvas's tag fields, found by scanning the canvas set. An
 * object reference is the Object's own address. An effect goes from context to draw reference to
 * supplier or surface, makes objects through the supplier, builds paths, draws on the surface and
 * releases the objects.
 */
#include "host/drawbot.h"

#include <cairo.h>

#include <cstring>
#include <memory>

#include "host/canvas.h"
#include "host/suite_registry.h"

namespace host {
namespace {

// CanvasRef values index the tags array in FindCanvas, so their order must match that array's
// order.
enum class ObjectKind { Pen, Brush, Path, Image };
enum CanvasRef { ContextRef, DrawRef, SupplierRef, SurfaceRef };

// These names are the keys of counts_.made.
const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Pen:
            return "pen";
        case ObjectKind::Brush:
            return "brush";
        case ObjectKind::Path:
            return "path";
        case ObjectKind::Image:
            return "image";
    }
    return "?";
}

// How many entries of v are used depends on kind: two for Move and Line, six for Curve, four for
// Rect (left, top, width, height) and none for Close.
struct PathSegment {
    enum Kind { Move, Line, Curve, Rect, Close } kind;
    double v[6];
};

// Every bad reference or bad argument answers this same code.
constexpr SPErr BadReference = PF_Err_BAD_CALLBACK_PARAM;

}  // namespace

// One object backs each handed-out reference. Which fields matter depends on kind. The image
// surface is owned and destroyed along with the object.
struct Drawbot::Object {
    explicit Object(ObjectKind k) : kind(k) {}
    ~Object() {
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
    }
    ObjectKind kind;
    DRAWBOT_ColorRGBA colour{};
    float width = 0.0f;
    std::vector<PathSegment> segments;
    cairo_surface_t* image = nullptr;
};

Drawbot& Drawbot::Instance() {
    static Drawbot drawbot;
    return drawbot;
}

void Drawbot::SetPixelLayouts(const PixelLayoutAnswers& answers) {
    std::lock_guard lock(mutex_);
    layouts_ = answers;
}

// The k-th next call named `name` answers `err`, once. A k of zero never fires, because Call only
// counts down positive values.
void Drawbot::FailNthCall(const std::string& name, size_t k, SPErr err) {
    std::lock_guard lock(mutex_);
    failures_[name] = {k, err};
}

// Counters and live objects are left as they are, so counts keep accumulating across resets.
void Drawbot::ResetControls() {
    std::lock_guard lock(mutex_);
    layouts_ = PixelLayoutAnswers{};
    failures_.clear();
    calls_.clear();
}

std::vector<DrawbotCall> Drawbot::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

void Drawbot::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

DrawbotCounts Drawbot::Counts() {
    std::lock_guard lock(mutex_);
    return counts_;
}

void Drawbot::AddCanvas(Canvas* canvas) {
    std::lock_guard lock(mutex_);
    canvases_.insert(canvas);
}

void Drawbot::RemoveCanvas(Canvas* canvas) {
    std::lock_guard lock(mutex_);
    canvases_.erase(canvas);
}

// Callers already hold mutex_. A pending failure counts down and fires on reaching zero, then is
// removed. For example, after FailNthCall("NewPath", 2, e) the first NewPath succeeds and the
// second answers e. Every call is logged together with its answer.
SPErr Drawbot::Call(const std::string& name, std::vector<double> args) {
    SPErr answer = kSPNoError;
    const auto failure = failures_.find(name);
    if (failure != failures_.end() && failure->second.first > 0 && --failure->second.first == 0) {
        answer = failure->second.second;
        failures_.erase(failure);
    }
    calls_.push_back(DrawbotCall{name, std::move(args), answer});
    return answer;
}

// A tag matches only the slot `which` selects, so passing a draw reference where a surface
// reference is expected misses. Each miss counts as a misuse.
Canvas* Drawbot::FindCanvas(const void* tag, int which) {
    for (Canvas* canvas : canvases_) {
        const void* tags[] = {canvas->Context(), canvas->DrawTag(), canvas->SupplierTag(),
                              canvas->SurfaceTag()};
        if (tags[which] == tag) {
            return canvas;
        }
    }
    ++counts_.misuses;
    return nullptr;
}

// A kind of -1 accepts any kind. An unknown reference, or one of the wrong kind, counts as a
// misuse.
Drawbot::Object* Drawbot::FindObject(DRAWBOT_ObjectRef ref, int kind) {
    const auto found = objects_.find(ref);
    if (found == objects_.end() ||
        (kind >= 0 && found->second->kind != static_cast<ObjectKind>(kind))) {
        ++counts_.misuses;
        return nullptr;
    }
    return found->second;
}

// The reference is the object's own address, so it stays unique while the object lives. objects_
// takes ownership of the object.
DRAWBOT_ObjectRef Drawbot::Keep(Object* object) {
    auto ref = reinterpret_cast<DRAWBOT_ObjectRef>(object);
    objects_.emplace(ref, object);
    ++counts_.made[KindName(object->kind)];
    ++counts_.live;
    return ref;
}

// Callers first confirm the reference through FindObject.
void Drawbot::Forget(DRAWBOT_ObjectRef ref) {
    const auto found = objects_.find(ref);
    delete found->second;
    objects_.erase(found);
    ++counts_.released;
    --counts_.live;
}

// The suites' functions: each records its call, answers an injected failure, checks its
// references and then does its work.
struct DrawbotSuiteFunctions {
    using Object = Drawbot::Object;
    static Drawbot& D() { return Drawbot::Instance(); }

    static PF_Err GetDrawingReference(const PF_ContextH context, DRAWBOT_DrawRef* reference) {
        std::lock_guard lock(D().mutex_);
        // An injected failure answers before any checks, leaving *reference untouched.
        if (const SPErr err = D().Call("PF_GetDrawingReference", {})) {
            return err;
        }
        Canvas* canvas = D().FindCanvas(context, ContextRef);
        if (canvas == nullptr || reference == nullptr) {
            return BadReference;
        }
        *reference = reinterpret_cast<DRAWBOT_DrawRef>(const_cast<void*>(canvas->DrawTag()));
        return PF_Err_NONE;
    }

    // `which` selects whether the supplier tag or the surface tag of the draw reference's canvas
    // is handed out.
    template <class Ref>
    static SPErr FromDrawRef(const char* name, DRAWBOT_DrawRef draw, Ref* out, int which) {
        std::lock_guard lock(D().mutex_);
        if (const SPErr err = D().Call(name, {})) {
            return err;
        }
        Canvas* canvas = D().FindCanvas(draw, DrawRef);
        if (canvas == nullptr || out == nullptr) {
            return BadReference;
        }
        const void* tag = which == SupplierRef ? canvas->SupplierTag() : canvas->SurfaceTag();
        *out = reinterpret_cast<Ref>(const_cast<void*>(tag));
        return kSPNoError;
    }
    static SPErr GetSupplier(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* out) {
        return FromDrawRef("GetSupplier", draw, out, SupplierRef);
    }
    static SPErr GetSurface(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* out) {
        return FromDrawRef("GetSurface", draw, out, SurfaceRef);
    }

    // Makes an object of `kind` for a supplier after the call `name` with `args` succeeded.
    static SPErr Make(const char* name, std::vector<double> args, DRAWBOT_SupplierRef supplier,
                      DRAWBOT_ObjectRef* out, Object* object) {
        // The unique_ptr frees the object on every early return. Only the successful path below
        // releases it to Keep.
        std::unique_ptr<Object> made(object);
        // A null out-handle is logged and refused. Otherwise *out is cleared first, so every later
        // failure leaves it null.
        if (out == nullptr) {
            D().Call(name, std::move(args));
            return BadReference;
        }
        *out = nullptr;
        if (const SPErr err = D().Call(name, std::move(args))) {
            return err;
        }
        // The supplier is checked only after the call is logged, so even a bad supplier appears in
        // the call log.
        if (D().FindCanvas(supplier, SupplierRef) == nullptr) {
            return BadReference;
        }
        *out = D().Keep(made.release());
        return kSPNoError;
    }
    static std::vector<double> Numbers(const DRAWBOT_ColorRGBA* c) {
        return c != nullptr ? std::vector<double>{c->red, c->green, c->blue, c->alpha}
                            : std::vector<double>{};
    }

    static SPErr NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, float size,
                        DRAWBOT_PenRef* out) {
        std::lock_guard lock(D().mutex_);
        // The log records the colour's four components, then the size. With a null colour only the
        // size is logged.
        std::vector<double> args = Numbers(colour);
        args.push_back(size);
        if (colour == nullptr) {
            D().Call("NewPen", std::move(args));
            return BadReference;
        }
        auto* pen = new Object(ObjectKind::Pen);
        pen->colour = *colour;
        pen->width = size;
        return Make("NewPen", std::move(args), supplier, out, pen);
    }

    static SPErr NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour,
                          DRAWBOT_BrushRef* out) {
        std::lock_guard lock(D().mutex_);
        if (colour == nullptr) {
            D().Call("NewBrush", {});
            return BadReference;
        }
        auto* brush = new Object(ObjectKind::Brush);
        brush->colour = *colour;
        return Make("NewBrush", Numbers(colour), supplier, out, brush);
    }

    static SPErr NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* out) {
        std::lock_guard lock(D().mutex_);
        return Make("NewPath", {}, supplier, out, new Object(ObjectKind::Path));
    }

    // Copies the effect's pixels: the image stays valid after the buffer goes.
    static SPErr NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height,
                                    int row_bytes, DRAWBOT_PixelLayout layout, const void* data,
                                    DRAWBOT_ImageRef* out) {
        std::lock_guard lock(D().mutex_);
        std::vector<double> args{double(width), double(height), double(row_bytes), double(layout)};
        // row_bytes / 4 >= width makes sure each source row holds width four-byte pixels. Only the
        // two 32-bit layouts are accepted.
        const bool usable =
            width > 0 && height > 0 && data != nullptr &&
            (layout == kDRAWBOT_PixelLayout_32RGB || layout == kDRAWBOT_PixelLayout_32BGR) &&
            row_bytes / 4 >= width;
        if (!usable) {
            D().Call("NewImageFromBuffer", std::move(args));
            return BadReference;
        }
        auto* image = new Object(ObjectKind::Image);
        // RGB24 ignores each word's top byte, so the source's fourth channel is dropped.
        image->image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_surface_flush(image->image);
        unsigned char* pixels = cairo_image_surface_get_data(image->image);
        const int stride = cairo_image_surface_get_stride(image->image);
        const auto* source = static_cast<const uint8_t*>(data);
        // If Cairo could not make the surface its data is null, and the copy is skipped.
        for (int y = 0; pixels != nullptr && y < height; ++y) {
            const uint8_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
            auto* target = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + static_cast<size_t>(x) * 4;
                const bool rgb = layout == kDRAWBOT_PixelLayout_32RGB;
                // In 32RGB the bytes of a pixel are x, R, G, B; in 32BGR they are B, G, R, x. The
                // unused byte is skipped either way.
                const uint32_t r = rgb ? p[1] : p[2];
                const uint32_t g = p[rgb ? 2 : 1];
                const uint32_t b = rgb ? p[3] : p[0];
                target[x] = (r << 16) | (g << 8) | b;
            }
        }
        // Cairo must be told about pixels written directly into its memory.
        cairo_surface_mark_dirty(image->image);
        return Make("NewImageFromBuffer", std::move(args), supplier, out, image);
    }

    // `answer` is a pointer to a member that selects which of the configured layout flags to
    // report.
    static SPErr Layout(const char* name, DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* out,
                        bool PixelLayoutAnswers::*answer) {
        std::lock_guard lock(D().mutex_);
        if (const SPErr err = D().Call(name, {})) {
            return err;
        }
        if (D().FindCanvas(supplier, SupplierRef) == nullptr || out == nullptr) {
            return BadReference;
        }
        *out = D().layouts_.*answer ? 1 : 0;
        return kSPNoError;
    }
    static SPErr SupportsBGRA(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* out) {
        return Layout("SupportsPixelLayoutBGRA", s, out, &PixelLayoutAnswers::supports_bgra);
    }
    static SPErr PrefersBGRA(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* out) {
        return Layout("PrefersPixelLayoutBGRA", s, out, &PixelLayoutAnswers::prefers_bgra);
    }
    static SPErr SupportsARGB(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* out) {
        return Layout("SupportsPixelLayoutARGB", s, out, &PixelLayoutAnswers::supports_argb);
    }
    static SPErr PrefersARGB(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* out) {
        return Layout("PrefersPixelLayoutARGB", s, out, &PixelLayoutAnswers::prefers_argb);
    }

    // An injected failure is answered only after the object is released, so the reference is gone
    // either way. An unknown reference is refused and nothing is freed.
    static SPErr ReleaseObject(DRAWBOT_ObjectRef ref) {
        std::lock_guard lock(D().mutex_);
        const SPErr answer = D().Call("ReleaseObject", {});
        if (D().FindObject(ref, -1) == nullptr) {
            return BadReference;
        }
        D().Forget(ref);
        return answer;
    }

    // The path is rebuilt from its segments on every draw, so one path object can be filled and
    // stroked repeatedly, and segments added later appear in later draws.
    static void ReplayPath(cairo_t* cr, const Object& path) {
        cairo_new_path(cr);
        for (const PathSegment& s : path.segments) {
            switch (s.kind) {
                case PathSegment::Move:
                    cairo_move_to(cr, s.v[0], s.v[1]);
                    break;
                case PathSegment::Line:
                    cairo_line_to(cr, s.v[0], s.v[1]);
                    break;
                case PathSegment::Curve:
                    cairo_curve_to(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]);
                    break;
                case PathSegment::Rect:
                    cairo_rectangle(cr, s.v[0], s.v[1], s.v[2], s.v[3]);
                    break;
                case PathSegment::Close:
                    cairo_close_path(cr);
                    break;
            }
        }
    }
    static void SetColour(cairo_t* cr, const DRAWBOT_ColorRGBA& c) {
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    }

    static SPErr FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                          DRAWBOT_FillType fill_type) {
        std::lock_guard lock(D().mutex_);
        if (const SPErr err = D().Call("FillPath", {double(fill_type)})) {
            return err;
        }
        Canvas* canvas = D().FindCanvas(surface, SurfaceRef);
        // Every reference is looked up even after an earlier one fails, so misuses counts each bad
        // reference.
        const Object* b = D().FindObject(brush, int(ObjectKind::Brush));
        const Object* p = D().FindObject(path, int(ObjectKind::Path));
        const bool known_fill =
            fill_type == kDRAWBOT_FillType_EvenOdd || fill_type == kDRAWBOT_FillType_Winding;
        if (canvas == nullptr || b == nullptr || p == nullptr || !known_fill) {
            return BadReference;
        }
        cairo_t* cr = canvas->Cairo();
        // save and restore keep the source, fill rule and line width from reaching later draws on
        // the same canvas.
        cairo_save(cr);
        ReplayPath(cr, *p);
        SetColour(cr, b->colour);
        cairo_set_fill_rule(cr, fill_type == kDRAWBOT_FillType_EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_restore(cr);
        return kSPNoError;
    }

    static SPErr StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path) {
        std::lock_guard lock(D().mutex_);
        if (const SPErr err = D().Call("StrokePath", {})) {
            return err;
        }
        Canvas* canvas = D().FindCanvas(surface, SurfaceRef);
        const Object* q = D().FindObject(pen, int(ObjectKind::Pen));
        const Object* p = D().FindObject(path, int(ObjectKind::Path));
        if (canvas == nullptr || q == nullptr || p == nullptr) {
            return BadReference;
        }
        cairo_t* cr = canvas->Cairo();
        cairo_save(cr);
        ReplayPath(cr, *p);
        SetColour(cr, q->colour);
        // The pen's size becomes Cairo's line width in panel pixels.
        cairo_set_line_width(cr, q->width);
        cairo_stroke(cr);
        cairo_restore(cr);
        return kSPNoError;
    }

    static SPErr DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image,
                           const DRAWBOT_PointF32* origin, float alpha) {
        std::lock_guard lock(D().mutex_);
        // The log records origin x and y when an origin is given, followed by alpha.
        std::vector<double> args;
        if (origin != nullptr) {
            args = {origin->x, origin->y};
        }
        args.push_back(alpha);
        if (const SPErr err = D().Call("DrawImage", std::move(args))) {
            return err;
        }
        Canvas* canvas = D().FindCanvas(surface, SurfaceRef);
        const Object* i = D().FindObject(image, int(ObjectKind::Image));
        if (canvas == nullptr || i == nullptr || origin == nullptr) {
            return BadReference;
        }
        cairo_t* cr = canvas->Cairo();
        cairo_save(cr);
        // The origin places the image's top-left corner, and alpha scales its opacity in the paint
        // below.
        cairo_set_source_surface(cr, i->image, origin->x, origin->y);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        return kSPNoError;
    }

    // `numbers` says how many leading entries of segment.v are logged.
    static SPErr AddSegment(const char* name, DRAWBOT_PathRef path, PathSegment segment,
                            size_t numbers) {
        std::lock_guard lock(D().mutex_);
        if (const SPErr err = D().Call(name, std::vector<double>(segment.v, segment.v + numbers))) {
            return err;
        }
        Object* p = D().FindObject(path, int(ObjectKind::Path));
        if (p == nullptr) {
            return BadReference;
        }
        // Segments are only recorded here; drawing happens when FillPath or StrokePath replays
        // them.
        p->segments.push_back(segment);
        return kSPNoError;
    }
    static SPErr MoveTo(DRAWBOT_PathRef path, float x, float y) {
        return AddSegment("MoveTo", path, {PathSegment::Move, {x, y}}, 2);
    }
    static SPErr LineTo(DRAWBOT_PathRef path, float x, float y) {
        return AddSegment("LineTo", path, {PathSegment::Line, {x, y}}, 2);
    }
    static SPErr BezierTo(DRAWBOT_PathRef path, const DRAWBOT_PointF32* c1,
                          const DRAWBOT_PointF32* c2, const DRAWBOT_PointF32* end) {
        // These are checked before AddSegment because building the segment reads through them. The
        // refused call is still logged, with no numbers.
        if (c1 == nullptr || c2 == nullptr || end == nullptr) {
            std::lock_guard lock(D().mutex_);
            D().Call("BezierTo", {});
            return BadReference;
        }
        return AddSegment("BezierTo", path,
                          {PathSegment::Curve, {c1->x, c1->y, c2->x, c2->y, end->x, end->y}}, 6);
    }
    static SPErr AddRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect) {
        // Without a rectangle nothing is recorded on the path, but the call still appears in the
        // log.
        if (rect == nullptr) {
            std::lock_guard lock(D().mutex_);
            D().Call("AddRect", {});
            return BadReference;
        }
        return AddSegment("AddRect", path,
                          {PathSegment::Rect, {rect->left, rect->top, rect->width, rect->height}},
                          4);
    }
    static SPErr Close(DRAWBOT_PathRef path) {
        return AddSegment("Close", path, {PathSegment::Close, {}}, 0);
    }
};

namespace {

using F = DrawbotSuiteFunctions;
// Each table's entries are positional and must follow the field order of its suite struct.
PF_EffectCustomUISuite1 CustomUiSuite = {F::GetDrawingReference};
DRAWBOT_DrawbotSuite1 DrawSuite = {F::GetSupplier, F::GetSurface};
DRAWBOT_SupplierSuite1 SupplierSuite = {F::NewPen,       F::NewBrush,     F::NewImageFromBuffer,
                                        F::NewPath,      F::SupportsBGRA, F::PrefersBGRA,
                                        F::SupportsARGB, F::PrefersARGB,  F::ReleaseObject};
DRAWBOT_SurfaceSuite2 SurfaceSuite = {F::FillPath, F::StrokePath, F::DrawImage};
DRAWBOT_PathSuite1 PathSuite = {F::MoveTo, F::LineTo, F::BezierTo, F::AddRect, F::Close};

}  // namespace

// call_once registers the five tables a single time, however many ControlEvents call it.
void Drawbot::Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        SuiteRegistry& registry = SuiteRegistry::Instance();
        registry.Register(&CustomUiSuite);
        registry.Register(&DrawSuite);
        registry.Register(&SupplierSuite);
        registry.Register(&SurfaceSuite);
        registry.Register(&PathSuite);
    });
}

}  // namespace host
