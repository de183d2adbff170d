// The host's effect interface: commands, flags, the input and output records, worlds,
// parameter definitions and the callback tables the host hands to an effect.
#pragma once

#include "sdk/AE_Types.h"

// Declared only, so PF_InData can hold a pointer to the basic suite without this header including
// SPBasic.h; code that calls through pica_basicP includes that header itself.
struct SPBasicSuite;

// Command numbers are implicit and count up from 0, so each name's position is its value:
// PF_Cmd_RENDER is 11, PF_Cmd_SMART_RENDER is 24 and PF_Cmd_NUM_CMDS is 29. The unused and
// reserved names hold their places, and inserting or removing an entry shifts every later command.
enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP,
    PF_Cmd_UNUSED_0,
    PF_Cmd_GLOBAL_SETDOWN,
    PF_Cmd_PARAMS_SETUP,
    PF_Cmd_SEQUENCE_SETUP,
    PF_Cmd_SEQUENCE_RESETUP,
    PF_Cmd_SEQUENCE_FLATTEN,
    PF_Cmd_SEQUENCE_SETDOWN,
    PF_Cmd_DO_DIALOG,
    PF_Cmd_FRAME_SETUP,
    PF_Cmd_RENDER,
    PF_Cmd_FRAME_SETDOWN,
    PF_Cmd_USER_CHANGED_PARAM,
    PF_Cmd_UPDATE_PARAMS_UI,
    PF_Cmd_EVENT,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
    PF_Cmd_COMPLETELY_GENERAL,
    PF_Cmd_QUERY_DYNAMIC_FLAGS,
    PF_Cmd_AUDIO_RENDER,
    PF_Cmd_AUDIO_SETUP,
    PF_Cmd_AUDIO_SETDOWN,
    PF_Cmd_ARBITRARY_CALLBACK,
    PF_Cmd_SMART_PRE_RENDER,
    PF_Cmd_SMART_RENDER,
    PF_Cmd_RESERVED1,
    PF_Cmd_RESERVED2,
    PF_Cmd_RESERVED3,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA,
    PF_Cmd_NUM_CMDS
};
// PF_Cmd is a plain A_long, so a number past PF_Cmd_NUM_CMDS still converts to it; a dispatcher
// has to treat such a value as unknown itself.
typedef A_long PF_Cmd;

// out_flags
enum {
    // Each out flag is a single bit of out_flags. Flags combine with | and are tested with &;
    // PF_OutFlag_DISPLAY_ERROR_MESSAGE, for example, is bit 8, that is 256.
    PF_OutFlag_NONE = 0,
    PF_OutFlag_KEEP_RESOURCE_OPEN = 1L << 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
    PF_OutFlag_NON_PARAM_VARY = 1L << 2,
    PF_OutFlag_RESERVED6 = 1L << 3,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1L << 4,
    PF_OutFlag_I_DO_DIALOG = 1L << 5,
    PF_OutFlag_USE_OUTPUT_EXTENT = 1L << 6,
    PF_OutFlag_SEND_DO_DIALOG = 1L << 7,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
    PF_OutFlag_I_EXPAND_BUFFER = 1L << 9,
    PF_OutFlag_PIX_INDEPENDENT = 1L << 10,
    PF_OutFlag_I_WRITE_INPUT_BUFFER = 1L << 11,
    PF_OutFlag_I_SHRINK_BUFFER = 1L << 12,
    PF_OutFlag_WORKS_IN_PLACE = 1L << 13,
    PF_OutFlag_RESERVED8 = 1L << 14,
    PF_OutFlag_CUSTOM_UI = 1L << 15,
    PF_OutFlag_RESERVED7 = 1L << 16,
    PF_OutFlag_REFRESH_UI = 1L << 17,
    PF_OutFlag_NOP_RENDER = 1L << 18,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 1L << 19,
    PF_OutFlag_I_USE_AUDIO = 1L << 20,
    PF_OutFlag_I_AM_OBSOLETE = 1L << 21,
    PF_OutFlag_FORCE_RERENDER = 1L << 22,
    PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1L << 23,
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1L << 24,
    PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
    PF_OutFlag_AUDIO_FLOAT_ONLY = 1L << 27,
    PF_OutFlag_AUDIO_IIR = 1L << 28,
    PF_OutFlag_I_SYNTHESIZE_AUDIO = 1L << 29,
    PF_OutFlag_AUDIO_EFFECT_TOO = 1L << 30,
};

// out_flags2
enum {
    // Bits 9, 11, 16, 22 and 26 of out_flags2 have no name here, and the values are read by the
    // host, so a new flag belongs at the bit the host assigns it, not at the next free one.
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1L << 0,
    PF_OutFlag2_I_USE_3D_CAMERA = 1L << 1,
    PF_OutFlag2_I_USE_3D_LIGHTS = 1L << 2,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1L << 3,
    PF_OutFlag2_I_AM_THREADSAFE = 1L << 4,
    PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1L << 5,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1L << 6,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 1L << 7,
    PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1L << 8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
    PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1L << 13,
    PF_OutFlag2_I_AM_DEPRECATED = 1L << 14,
    PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1L << 15,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1L << 17,
    PF_OutFlag2_I_USE_TIMECODE = 1L << 18,
    PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1L << 19,
    PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1L << 20,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1L << 21,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 1L << 23,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 1L << 24,
    PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 1L << 25,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27,
    PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 1L << 28,
};

struct PF_Point {
    A_long h, v;
};
struct PF_LRect {
    A_long left, top, right, bottom;
};
typedef PF_LRect PF_Rect;
// The ratio is num over den with den unsigned, so a ratio of 1/2 has num 1 and den 2, and any sign
// sits in num.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

// Channels lie in memory as alpha, red, green, blue, one byte each, so a buffer read as red-first
// sees alpha in its first channel.
struct PF_Pixel8 {
    A_u_char alpha, red, green, blue;
};
typedef PF_Pixel8 PF_Pixel;
// Same alpha-first order with a wider integer for each channel.
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
// Same alpha-first order with floating-point channels.
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
typedef void* PF_PixelPtr;

// Both world flags are separate bits of world_flags and can be set together.
enum { PF_WorldFlag_DEEP = 1L << 0, PF_WorldFlag_WRITEABLE = 1L << 1 };

// A host image buffer. `data` points at row 0 (the top row in memory); rows are
// `rowbytes` apart and may carry padding after `width` pixels.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    A_long world_flags;
    // Pixel (x, y) starts at data plus y * rowbytes plus x times the pixel size. With a width of
    // 100 in PF_Pixel8 a row needs 400 bytes; a rowbytes of 416 leaves 16 bytes of padding, so
    // rows must be stepped by rowbytes, not by width * 4.
    PF_PixelPtr data;
    A_long rowbytes;
    // The smart render reads width and height of the input world and rejects a zero or negative
    // size before it makes any target.
    A_long width;
    A_long height;
    PF_LRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    // The smart render hands origin_x and origin_y of the input world to the noise pass together
    // with the frame size.
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;  // layer parameters: PF_LayerDefault_*
};
// An effect world and a layer parameter share this one layout, so a parameter's u.ld can be passed
// where a PF_EffectWorld is asked for.
typedef PF_LayerDef PF_EffectWorld;
enum { PF_LayerDefault_MYSELF = -1, PF_LayerDefault_NONE = 0 };

// ---- Parameters -----------------------------------------------------------------------

enum {
    // Parameter types count up from PF_Param_LAYER at 0, after the reserved -1, so
    // PF_Param_FLOAT_SLIDER is 10 and PF_Param_POINT_3D is 18. As with the commands, each name's
    // position is its value and must not move.
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER,
    PF_Param_FIX_SLIDER,
    PF_Param_ANGLE,
    PF_Param_CHECKBOX,
    PF_Param_COLOR,
    PF_Param_POINT,
    PF_Param_POPUP,
    PF_Param_CUSTOM,
    PF_Param_NO_DATA,
    PF_Param_FLOAT_SLIDER,
    PF_Param_ARBITRARY_DATA,
    PF_Param_PATH,
    PF_Param_GROUP_START,
    PF_Param_GROUP_END,
    PF_Param_BUTTON,
    PF_Param_RESERVED2,
    PF_Param_RESERVED3,
    PF_Param_POINT_3D,
};
typedef A_long PF_ParamType;

enum {
    PF_ParamFlag_RESERVED1 = 1L << 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1,
    PF_ParamFlag_CANNOT_INTERP = 1L << 2,
    PF_ParamFlag_RESERVED2 = 1L << 3,
    PF_ParamFlag_RESERVED3 = 1L << 4,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 5,
    PF_ParamFlag_SUPERVISE = 1L << 6,
    // This is the same bit as PF_ParamFlag_COLLAPSE_TWIRLY (1 << 5): setting either sets both, and
    // a test for one also matches the other.
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
};
typedef A_long PF_ParamFlags;

enum {
    PF_PUI_NONE = 0,
    PF_PUI_TOPIC = 1L << 0,
    PF_PUI_CONTROL = 1L << 1,
    PF_PUI_STD_CONTROL_ONLY = 1L << 2,
    PF_PUI_NO_ECW_UI = 1L << 3,
    PF_PUI_ECW_SEPARATOR = 1L << 4,
    PF_PUI_DISABLED = 1L << 5,
    PF_PUI_DONT_ERASE_TOPIC = 1L << 6,
    PF_PUI_DONT_ERASE_CONTROL = 1L << 7,
    PF_PUI_RADIO_BUTTON = 1L << 8,
    PF_PUI_INVISIBLE = 1L << 9,
};
typedef A_long PF_ParamUIFlags;

enum {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1 << 0,
    PF_ValueDisplayFlag_PIXEL = 1 << 1
};
enum {
    // These bits travel in uu.change_flags of a parameter definition.
    PF_ChangeFlag_NONE = 0,
    PF_ChangeFlag_CHANGED_VALUE = 1L << 0,
    PF_ChangeFlag_SET_TO_VARY = 1L << 1
};

// Both string types hold one character more than their maximum length, so PF_MAX_PARAM_VALUE_LEN
// characters fit together with the terminating zero.
typedef A_char PF_ValueDisplayStr[PF_MAX_PARAM_VALUE_LEN + 1];
typedef A_char PF_ParamDescription[PF_MAX_PARAM_DESCRIPTION_LEN + 1];

struct PF_SliderDef {
    A_long value;
    PF_ValueDisplayStr value_str;
    PF_ParamDescription value_desc;
    A_long valid_min, valid_max;
    A_long slider_min, slider_max;
    A_long dephault;
};
struct PF_FixedSliderDef {
    PF_Fixed value;
    PF_ValueDisplayStr value_str;
    PF_ParamDescription value_desc;
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    A_short display_flags;
};
struct PF_FloatSliderDef {
    // value is a PF_FpLong while its limits and default are PF_FpShort, so comparing the value
    // with a limit converts between the two types.
    PF_FpLong value;
    PF_FpLong phase;
    PF_ParamDescription value_desc;
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    A_short display_flags;
    A_u_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};
struct PF_AngleDef {
    PF_Fixed value;  // degrees, 16.16
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
};
struct PF_CheckBoxDef {
    A_long value;
    A_long dephault;
    A_char reserved;
    A_char reserved1;
    A_short reserved2;
    union {
        // The label is reached through the one-member union, as u.nameptr.
        const A_char* nameptr;
    } u;
};
struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};
struct PF_PointDef {
    PF_Fixed x_value, y_value;
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault, y_dephault;
};
struct PF_PopupDef {
    A_long value;
    // num_choices has to agree with the number of '|'-separated names in u.namesptr:
    // "Low|Mid|High" has 3.
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // choice names separated by '|'
    } u;
};
struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    // dephault and value are PF_ArbitraryH handles, not the data itself.
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV;
};
struct PF_ButtonDef {
    A_long value;
    union {
        const A_char* namesptr;
    } u;
};

// Only the member that matches param_type is meaningful: a PF_Param_POPUP definition is read
// through pd and a PF_Param_FLOAT_SLIDER through fs_d. Reading any other member reads the same
// bytes under a different layout.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_ButtonDef button_d;
};

struct PF_ParamDef {
    // id and change_flags share storage, so writing one replaces the other.
    union {
        A_long id;            // at set-up: the disk id
        A_long change_flags;  // in events: PF_ChangeFlag_*
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    // Holds up to PF_MAX_EFFECT_PARAM_NAME_LEN characters plus the terminating zero.
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};
typedef PF_ParamDef* PF_ParamDefPtr;
// An array of pointers with one PF_ParamDef per parameter, the same shape as the params[] argument
// of PF_EffectMainFunc.
typedef PF_ParamDef** PF_ParamList;

// ---- Custom interface -------------------------------------------------------------------

enum {
    // The event flags are bits and combine: PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER is 3.
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 1L << 0,
    PF_CustomEFlag_LAYER = 1L << 1,
    PF_CustomEFlag_EFFECT = 1L << 2,
    PF_CustomEFlag_PREVIEW = 1L << 3
};
enum {
    PF_UIAlignment_NONE = 0,
    PF_UIAlignment_TOP = 1L << 0,
    PF_UIAlignment_LEFT = 1L << 1,
    PF_UIAlignment_BOTTOM = 1L << 2,
    PF_UIAlignment_RIGHT = 1L << 3
};

// Width, height and alignment come in three sets, one each for comp, layer and preview, and each
// alignment takes PF_UIAlignment_ bits.
struct PF_CustomUIInfo {
    A_long reserved;
    A_long events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    A_long comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    A_long layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    A_long preview_ui_alignment;
};

// ---- Callback tables --------------------------------------------------------------------

struct PF_InteractCallbacks {
    // Each callback takes the effect_ref from PF_InData as its first argument, and any pointer in
    // the table may be null, so a caller tests it before use.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    // The smart render calls this after the frame is drawn and only when the pointer is not null;
    // any nonzero answer becomes the render's error.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
    PF_Err (*checkout_layer_audio)(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, A_long,
                                   A_long, A_long, void**);
    PF_Err (*checkin_layer_audio)(PF_ProgPtr, void*);
    PF_Err (*get_audio_data)(PF_ProgPtr, void*, void**, A_long*, A_u_long*, A_long*, A_long*,
                             A_long*);
    // Fields are matched by position, so the reserved arrays keep the table at its full size and
    // the declared order must stay as it is.
    void* reserved_str[3];
    void* reserved[10];
};

// The maths and text routines the host offers, in the utility callbacks and as a suite.
struct PF_ANSIRoutines {
    // The host fills this table by position, so the order of the pointers, with asin and acos last
    // after strcpy, is part of the layout and must not be rearranged.
    A_FpLong (*atan)(A_FpLong);
    A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
    A_FpLong (*ceil)(A_FpLong);
    A_FpLong (*cos)(A_FpLong);
    A_FpLong (*exp)(A_FpLong);
    A_FpLong (*fabs)(A_FpLong);
    A_FpLong (*floor)(A_FpLong);
    A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
    A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
    A_FpLong (*log)(A_FpLong);
    A_FpLong (*log10)(A_FpLong);
    A_FpLong (*pow)(A_FpLong x, A_FpLong y);
    A_FpLong (*sin)(A_FpLong);
    A_FpLong (*sqrt)(A_FpLong);
    A_FpLong (*tan)(A_FpLong);
    int (*sprintf)(A_char*, const A_char*, ...);
    A_char* (*strcpy)(A_char*, const A_char*);
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
};

// The derived struct only adds ansi_procs after the routines, so a PF_ANSICallbacks can be used
// wherever a PF_ANSIRoutines is expected.
struct PF_ANSICallbacks : PF_ANSIRoutines {
    A_long ansi_procs[1];
};

struct PF_UtilCallbacks {
    PF_Err (*begin_sampling)(PF_ProgPtr, A_long, A_long, void*);
    PF_Err (*subpixel_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const void*, PF_Pixel*);
    PF_Err (*area_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const void*, PF_Pixel*);
    void* get_batch_func_is_deprecated;
    PF_Err (*end_sampling)(PF_ProgPtr, A_long, void*);
    // The compiler checks nothing past the first parameter of a callback declared with ..., so
    // each further argument must already have the exact type the host reads.
    PF_Err (*composite_rect)(PF_ProgPtr, ...);
    PF_Err (*blend)(PF_ProgPtr, ...);
    PF_Err (*convolve)(PF_ProgPtr, ...);
    PF_Err (*copy)(PF_ProgPtr, PF_EffectWorld*, PF_EffectWorld*, PF_Rect*, PF_Rect*);
    PF_Err (*fill)(PF_ProgPtr, const PF_Pixel*, const PF_Rect*, PF_EffectWorld*);
    PF_Err (*gaussian_kernel)(PF_ProgPtr, ...);
    PF_Err (*iterate)(PF_ProgPtr, ...);
    PF_Err (*premultiply)(PF_ProgPtr, A_long, PF_EffectWorld*);
    PF_Err (*premultiply_color)(PF_ProgPtr, ...);
    PF_Err (*new_world)(PF_ProgPtr, A_long, A_long, A_long, PF_EffectWorld*);
    PF_Err (*dispose_world)(PF_ProgPtr, PF_EffectWorld*);
    PF_Err (*iterate_origin)(PF_ProgPtr, ...);
    PF_Err (*iterate_lut)(PF_ProgPtr, ...);
    PF_Err (*transfer_rect)(PF_ProgPtr, ...);
    PF_Err (*transform_world)(PF_ProgPtr, ...);
    // The handle routines all work on PF_Handle. host_resize_handle takes the handle by pointer,
    // so it can hand back a different handle than the one passed in.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    PF_Err (*get_callback_addr)(PF_ProgPtr, ...);
    PF_Err (*app)(PF_ProgPtr, A_long, ...);
    // ansi is held by value inside the table, not through a pointer, so its size fixes the offset
    // of every later field.
    PF_ANSICallbacks ansi;
    void* colorCB[8];
    PF_Err (*get_platform_data)(PF_ProgPtr, A_long, void*);
    A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*iterate_origin_non_clip_src)(PF_ProgPtr, ...);
    PF_Err (*iterate_generic)(A_long, void*, PF_Err (*)(void*, A_long, A_long, A_long));
    PF_Err (*host_resize_handle)(A_u_longlong new_sizeL, PF_Handle* handlePH);
    // The 16-bit routines mirror the 8-bit ones, taking PF_Pixel16 where those take PF_Pixel.
    PF_Err (*subpixel_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const void*, PF_Pixel16*);
    PF_Err (*area_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const void*, PF_Pixel16*);
    PF_Err (*fill16)(PF_ProgPtr, const PF_Pixel16*, const PF_Rect*, PF_EffectWorld*);
    PF_Err (*premultiply_color16)(PF_ProgPtr, ...);
    PF_Err (*iterate16)(PF_ProgPtr, ...);
    PF_Err (*iterate_origin16)(PF_ProgPtr, ...);
    PF_Err (*iterate_origin_non_clip_src16)(PF_ProgPtr, ...);
    PF_Err (*get_pixel_data8)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel8** pixPP);
    PF_Err (*get_pixel_data16)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel16** pixPP);
    A_long reserved[1];
};

// ---- The input and output records ---------------------------------------------------------

struct PF_InData {
    // inter is embedded by value, so its callbacks are reached as in_data->inter.abort and the
    // like.
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    // The smart render passes this to every check-out, check-in and abort call.
    PF_ProgPtr effect_ref;
    A_long quality;
    A_long version_major_minor;  // the host's effect interface version
    A_long serial_num;
    // Compared against the PF_ApplId_ constants at the end of this header.
    A_long appl_id;  // four-character code of the host application
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    A_long field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    void* src_snd[2];
    // The suite helpers and AEGP_SuiteHandler reach every suite through this pointer.
    // AEFX_AcquireSuite answers PF_Err_BAD_CALLBACK_PARAM when it is null, and the handler's
    // constructor throws that error.
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
};

struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    // AEFX_ReportError ORs PF_OutFlag_DISPLAY_ERROR_MESSAGE into this field and keeps any flags
    // already set.
    A_long out_flags;
    // AEFX_ReportError writes here through snprintf bounded by the array, so at most
    // PF_MAX_EFFECT_MSG_LEN characters survive and the text always ends with a zero.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    void* dest_snd[2];
    // A separate field from out_flags, so the same bit number means different flags in the two
    // fields.
    A_long out_flags2;
};

// The command entry point's signature.
typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);

// Packs 3 bits of vers at bit 19, 4 of subvers at 15, 4 of bugvers at 11, 2 of stage at 9 and 9 of
// build at 0, and masks away anything wider. PF_VERSION(1, 2, 3, PF_Stage_RELEASE, 5) gives 524288
// + 65536 + 6144 + 1536 + 5 = 597509, while a vers of 9 keeps only 9 & 7 = 1.
#define PF_VERSION(vers, subvers, bugvers, stage, build)                    \
    (static_cast<A_u_long>((((vers)&0x7) << 19) | (((subvers)&0xF) << 15) | \
                           (((bugvers)&0xF) << 11) | (((stage)&0x3) << 9) | ((build)&0x1FF)))
// The four stages run from 0 to 3 and so fill exactly the 2-bit stage field of PF_VERSION.
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA, PF_Stage_BETA, PF_Stage_RELEASE };

// The host application codes that effects test for.
constexpr A_long PF_ApplId_AfterEffects = PF_FourCC("FXTC");
// Both codes are constexpr, so each can be compared against in_data->appl_id or used as a case
// label.
constexpr A_long PF_ApplId_PremierePro = PF_FourCC("PrMr");
