// The host's Drawbot suites on Cairo, with the custom UI suite that hands out a drawing
// reference for an event's context. Every pen, brush, path and image is accounted for and
// every call is recorded with its numbers; a test can make any call fail and can say which
// pixel layouts the supplier prefers and supports.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/AE_EffectUISuites.h"
#include "sdk/DrawbotSuite.h"

namespace host {

class Canvas;

// One call of a Drawbot suite (or PF_GetDrawingReference): its name, its numbers in the order
// of the arguments (points and rectangles spread out, references left out), and its answer.
struct DrawbotCall {
    std::string name;
    std::vector<double> args;
    SPErr answer = kSPNoError;
};

struct PixelLayoutAnswers {
    bool prefers_argb = false;
    bool supports_argb = true;
    bool prefers_bgra = true;
    bool supports_bgra = true;
};

struct DrawbotCounts {
    std::map<std::string, size_t> made;  // by kind: "pen", "brush", "path", "image"
    size_t released = 0;
    size_t live = 0;
    size_t misuses = 0;  // unknown or stale references
};

class Drawbot {
  public:
    static Drawbot& Instance();

    // Registers the four Drawbot suites and "PF Effect Custom UI Suite" (once).
    static void Install();

    // Test controls.
    void SetPixelLayouts(const PixelLayoutAnswers& answers);
    // The k-th next call of `name` (1 = the next one) answers `err` and makes nothing; a
    // failing ReleaseObject still forgets the object.
    void FailNthCall(const std::string& name, size_t k, SPErr err);
    // Brings back the default layouts, drops pending failures and the call record.
    void ResetControls();

    std::vector<DrawbotCall> Calls();
    void ClearCalls();
    DrawbotCounts Counts();

    // Canvases register themselves so that references can be checked.
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

  private:
    friend struct DrawbotSuiteFunctions;
    struct Object;
    // Records a call and answers the error a test asked of it, if any.
    SPErr Call(const std::string& name, std::vector<double> args);
    Canvas* FindCanvas(const void* tag, int which);
    Object* FindObject(DRAWBOT_ObjectRef ref, int kind);
    DRAWBOT_ObjectRef Keep(Object* object);
    void Forget(DRAWBOT_ObjectRef ref);

    std::recursive_mutex mutex_;
    PixelLayoutAnswers layouts_;
    std::map<std::string, std::pair<size_t, SPErr>> failures_;
    std::vector<DrawbotCall> calls_;
    std::set<Canvas*> canvases_;
    std::unordered_map<DRAWBOT_ObjectRef, Object*> objects_;
    DrawbotCounts counts_;
};

}  // namespace host
