/*
 * Turns a host error code into a message for people. The code's number always comes first. Codes
 * named in the switch add a short phrase after a comma, so a code the switch does not know still
 * reads as its number.
 */
#include "host/error_text.h"

namespace host {

std::string ErrorText(PF_Err err) {
    const char* words = nullptr;
    switch (err) {
        case PF_Err_NONE:
            words = "no error";
            break;
        case PF_Err_OUT_OF_MEMORY:
            words = "out of memory";
            break;
        case PF_Err_INTERNAL_STRUCT_DAMAGED:
            words = "internal structure damaged";
            break;
        case PF_Err_INVALID_INDEX:
            words = "invalid index";
            break;
        case PF_Err_UNRECOGNIZED_PARAM_TYPE:
            words = "unrecognized parameter type";
            break;
        case PF_Err_INVALID_CALLBACK:
            words = "invalid callback";
            break;
        case PF_Err_BAD_CALLBACK_PARAM:
            words = "bad callback parameter";
            break;
        case PF_Interrupt_CANCEL:
            words = "interrupted";
            break;
        case PF_Err_CANNOT_PARSE_KEYFRAME_TEXT:
            words = "cannot parse keyframe text";
            break;
        default:
            break;
    }
    // std::to_string writes the code in decimal with its sign, so a negative code keeps its minus
    // sign.
    const std::string code = "error " + std::to_string(err);
    return words != nullptr ? code + ", " + words : code;
}

}  // namespace host
