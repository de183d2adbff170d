// Events of custom controls in the effect controls panel.
#pragma once

#include "sdk/AE_Effect.h"

// Numbered from 0 in declaration order; PF_EventExtra.e_type holds one of them.
enum {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE,
    PF_Event_DO_CLICK,
    PF_Event_DRAG,
    PF_Event_DRAW,
    PF_Event_DEACTIVATE,
    PF_Event_CLOSE_CONTEXT,
    PF_Event_IDLE,
    PF_Event_ADJUST_CURSOR,
    PF_Event_KEYDOWN,
    PF_Event_MOUSE_EXITED,
};
typedef A_long PF_EventType;

enum { PF_EA_NONE = 0, PF_EA_PARAM_TITLE, PF_EA_CONTROL };
typedef A_long PF_EffectArea;

// Bit flags that are combined with OR into evt_out_flags.
enum {
    PF_EO_NONE = 0,
    PF_EO_HANDLED_EVENT = 1L << 0,
    PF_EO_ALWAYS_UPDATE = 1L << 1,
    PF_EO_NEVER_UPDATE = 1L << 2,
    PF_EO_UPDATE_NOW = 1L << 3,
};
typedef A_long PF_EventOutFlags;
typedef A_long PF_EventInFlags;

// The modifier bits begin at 0x0100 and leave the low byte clear; Shift with Cmd/Ctrl is 0x0300.
enum {
    PF_Mod_NONE = 0,
    PF_Mod_CMD_CTRL_KEY = 0x0100,
    PF_Mod_SHIFT_KEY = 0x0200,
    PF_Mod_CAPS_LOCK_KEY = 0x0400,
    PF_Mod_OPT_ALT_KEY = 0x0800,
    PF_Mod_MAC_CONTROL_KEY = 0x1000,
};
typedef A_long PF_Modifiers;

// The drawing context of a custom control; its contents belong to the host.
struct _PF_Context;
// A pointer to an incomplete type, so the plug-in can only pass it back to the host, for example
// to PF_GetDrawingReference.
typedef _PF_Context* PF_ContextH;

struct PF_DoClickEventInfo {
    A_u_long when;
    PF_Point screen_point;
    A_long num_clicks;
    PF_Modifiers modifiers;
    A_intptr_t continue_refcon[4];  // the host keeps these from a click to its drags
    PF_Boolean send_drag;
    PF_Boolean last_time;
};

struct PF_DrawEventInfo {
    PF_Rect update_rect;
    A_long depth;
};

// e_type decides which arm to read: DO_CLICK uses do_click, DRAG uses drag and DRAW uses draw.
// do_click and drag have the same type and share storage.
union PF_EventUnion {
    PF_DoClickEventInfo do_click;
    PF_DoClickEventInfo drag;
    PF_DrawEventInfo draw;
};

struct PF_EffectWindowInfo {
    PF_ParamIndex index;
    PF_EffectArea area;
    PF_Rect current_frame;
    PF_Rect param_title_frame;
    A_long horiz_offset;
};

struct PF_EventCallbacks {
    void* refcon;
    void* reserved[12];
};

// A handler reads e_type, then the matching arm of u and effect_win, and reports back through
// evt_out_flags.
struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    PF_EventInFlags evt_in_flags;
    PF_EventOutFlags evt_out_flags;
};
