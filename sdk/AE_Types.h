// Basic scalar types and error codes of the host's effect interface.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t A_char_s;
typedef char A_char;
typedef uint8_t A_u_char;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int64_t A_long_long;
typedef uint64_t A_u_longlong;
typedef uint8_t A_Boolean;
typedef int32_t A_Err;
typedef double A_FpLong;
typedef float A_FpShort;
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef uint8_t PF_Boolean;
typedef int32_t PF_Fixed;  // 16.16 fixed point
typedef A_long PF_ParamIndex;
typedef A_u_long A_HandleSize;
typedef uint64_t A_intptr_t;

// A host memory handle: a pointer to the host's master pointer; empty when *h is null.
typedef void** PF_Handle;
typedef PF_Handle PF_ArbitraryH;
typedef void* PF_ProgPtr;  // opaque reference the host gives for callbacks

// Named so that a value thrown as this type can be caught as such.
enum PF_ErrEnum : int32_t {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518,
};
typedef A_long PF_Err;

#define PF_MAX_EFFECT_NAME_LEN 31
#define PF_MAX_EFFECT_PARAM_NAME_LEN 31
#define PF_MAX_PARAM_DESCRIPTION_LEN 31
#define PF_MAX_PARAM_VALUE_LEN 31
#define PF_MAX_EFFECT_MSG_LEN 255
#define PF_MAX_EFFECT_CATEGORY_NAME_LEN 31
#define PF_MAX_MATCH_NAME_LEN 47

// Exports of the module: unmangled, visible, C calling convention.
#define DllExport extern "C" __attribute__((visibility("default")))

// Four-character codes read as a big-endian number, as the host compares them.
constexpr A_long PF_FourCC(const char (&c)[5]) {
    return static_cast<A_long>((static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) |
                               static_cast<uint32_t>(static_cast<uint8_t>(c[3])));
}
