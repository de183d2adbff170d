/*
 * Implements a process-wide App Suite that the effect reaches through the suite registry,
 * answering with colours, errors and picker answers set by the controlling side. One mutex guards
 * all of this state. Both the setters and the callback functions in AppSuiteFunctions take it, so
 * scripting from one thread and callbacks on another do not race. Install resets the controls and
 * registers the function table once per process.
 */
#include "host/app_suite.h"

#include "host/suite_registry.h"

namespace host {

AppSuite& AppSuite::Instance() {
    // A function-local static is built on first use in a thread-safe way and lives until program
    // exit.
    static AppSuite suite;
    return suite;
}

void AppSuite::SetBackground(const PF_App_Color& colour) {
    std::lock_guard lock(mutex_);
    background_ = colour;
}

void AppSuite::SetTextColour(const PF_App_Color& colour) {
    std::lock_guard lock(mutex_);
    text_ = colour;
}

void AppSuite::SetColourErrors(PF_Err background, PF_Err text) {
    std::lock_guard lock(mutex_);
    background_error_ = background;
    text_error_ = text;
}

void AppSuite::QueuePickerAnswer(const PickerAnswer& answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<PickerRequest> AppSuite::PickerRequests() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can inspect it while later picker calls keep appending.
    return requests_;
}

void AppSuite::ResetControls() {
    std::lock_guard lock(mutex_);
    background_ = DefaultPanelBackground;
    text_ = DefaultPanelText;
    background_error_ = text_error_ = PF_Err_NONE;
    answers_.clear();
    requests_.clear();
}

struct AppSuiteFunctions {
    static AppSuite& S() { return AppSuite::Instance(); }

    static PF_Err GetBgColor(PF_App_Color* colour) {
        std::lock_guard lock(S().mutex_);
        // A null output is refused before the scripted error is consulted. When an error is
        // scripted, the colour is left untouched and that error is returned.
        if (colour == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (S().background_error_ == PF_Err_NONE) {
            *colour = S().background_;
        }
        return S().background_error_;
    }

    static PF_Err GetColor(PF_App_ColorType type, PF_App_Color* colour) {
        std::lock_guard lock(S().mutex_);
        // The stand-in knows the text colour only.
        if (colour == nullptr || type != PF_App_Color_TEXT) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (S().text_error_ == PF_Err_NONE) {
            *colour = S().text_;
        }
        return S().text_error_;
    }

    static PF_Err ColorPickerDialog(const A_char* title, const PF_PixelFloat* sample,
                                    PF_Boolean use_ws_to_monitor_xform, PF_PixelFloat* result) {
        std::lock_guard lock(S().mutex_);
        if (title == nullptr || sample == nullptr || result == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Every call with valid arguments is logged whatever the answer, so a test can check the
        // title and sample even after a cancel.
        S().requests_.push_back(PickerRequest{title, *sample, use_ws_to_monitor_xform});
        PickerAnswer answer;
        // When the queue is empty, the default PickerAnswer (Kind::Cancel) applies, so an
        // unscripted picker cancels.
        if (!S().answers_.empty()) {
            answer = S().answers_.front();
            S().answers_.pop_front();
        }
        switch (answer.kind) {
            case PickerAnswer::Kind::Colour:
                *result = answer.colour;
                return PF_Err_NONE;
            case PickerAnswer::Kind::Cancel:
                return PF_Interrupt_CANCEL;
            case PickerAnswer::Kind::Error:
                return answer.error;
        }
        // Reached only for a kind outside the enum's three values, which is treated as a cancel.
        return PF_Interrupt_CANCEL;
    }
};

namespace {

PF_AppSuite6 Suite = {AppSuiteFunctions::GetBgColor, AppSuiteFunctions::GetColor,
                      AppSuiteFunctions::ColorPickerDialog};

}  // namespace

void AppSuite::Install() {
    // call_once makes repeated or concurrent Install calls reset and register only once. Later
    // calls leave any scripted controls as they are.
    static std::once_flag once;
    std::call_once(once, [] {
        Instance().ResetControls();
        SuiteRegistry::Instance().Register(&Suite);
    });
}

}  // namespace host
