// The host's "PF AE App Suite": the panel's background and text colours, and a colour picker
// whose answers a test or a person scripts in advance.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/AE_EffectUISuites.h"

namespace host {

// The stand-in's panel colours: a dark grey background and light grey text.
inline constexpr PF_App_Color DefaultPanelBackground{0x3333, 0x3333, 0x3333};
inline constexpr PF_App_Color DefaultPanelText{0xC8C8, 0xC8C8, 0xC8C8};

// What the picker answers the next time it opens.
struct PickerAnswer {
    enum class Kind { Colour, Cancel, Error };
    Kind kind = Kind::Cancel;
    PF_PixelFloat colour{};
    PF_Err error = PF_Err_NONE;

    static PickerAnswer Chosen(const PF_PixelFloat& colour) {
        return {Kind::Colour, colour, PF_Err_NONE};
    }
    static PickerAnswer Cancelled() { return {Kind::Cancel, {}, PF_Err_NONE}; }
    static PickerAnswer Failed(PF_Err error) { return {Kind::Error, {}, error}; }
};

// What the effect asked the picker with.
struct PickerRequest {
    std::string title;
    PF_PixelFloat sample{};
    PF_Boolean use_ws_to_monitor_xform = 0;
};

class AppSuite {
  public:
    static AppSuite& Instance();
    // Registers "PF AE App Suite" version 6 (once).
    static void Install();

    void SetBackground(const PF_App_Color& colour);
    void SetTextColour(const PF_App_Color& colour);
    // The colour queries answer these errors (0: no failure).
    void SetColourErrors(PF_Err background, PF_Err text);
    // Answers are used in order; with none left, the picker is cancelled.
    void QueuePickerAnswer(const PickerAnswer& answer);
    std::vector<PickerRequest> PickerRequests();
    // Default colours, no errors, no answers, no requests.
    void ResetControls();

  private:
    friend struct AppSuiteFunctions;
    std::mutex mutex_;
    PF_App_Color background_ = DefaultPanelBackground;
    PF_App_Color text_ = DefaultPanelText;
    PF_Err background_error_ = PF_Err_NONE;
    PF_Err text_error_ = PF_Err_NONE;
    std::deque<PickerAnswer> answers_;
    std::vector<PickerRequest> requests_;
};

}  // namespace host
