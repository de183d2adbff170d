// Suites of the effect interface, reached by name and version through SPBasicSuite.
#pragma once

#include "sdk/AE_Effect.h"

// A name and a version together identify one suite table; KAVEL_SUITE_TRAITS at the end of the
// file pairs the two with the struct type.
#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2
struct PF_HandleSuite2 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
    // Takes the handle by pointer, so the handle in *handlePH may differ after a resize.
    PF_Err (*host_resize_handle)(A_HandleSize new_sizeL, PF_Handle* handlePH);
};

#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
// Declares no members of its own, so it has the same layout as PF_ANSIRoutines.
struct PF_ANSICallbacksSuite1 : PF_ANSIRoutines {};

// Pixel formats: a four-character code whose bytes in memory read as the code.
enum {
    // On a little-endian machine, 0x62677261 is stored as the bytes 0x61 0x72 0x67 0x62, which
    // read as "argb". PF_FourCC in AE_Types.h builds the big-endian reading instead
    // (PF_FourCC("argb") is 0x61726762), so it cannot produce these constants.
    PF_PixelFormat_ARGB32 = 0x62677261,   // "argb", 8 bits per channel
    PF_PixelFormat_ARGB64 = 0x36316561,   // "ae16", 16 bits per channel
    PF_PixelFormat_ARGB128 = 0x32336561,  // "ae32", float per channel
    PF_PixelFormat_INVALID = 0x66646162,  // "badf"
};
typedef A_long PF_PixelFormat;

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
struct PF_WorldSuite2 {
    // The new world is written into *worldP. When clear_pixB is false, its pixels are whatever the
    // allocation held.
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL,
                          PF_Boolean clear_pixB, PF_PixelFormat pixel_format,
                          PF_EffectWorld* worldP);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* worldP);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP);
};

// Called with the refcon, the pixel's coordinates, the input pixel and the output pixel to write.
typedef PF_Err (*PF_IteratePixelFloatFunc)(void* refconP, A_long xL, A_long yL, PF_PixelFloat* inP,
                                           PF_PixelFloat* outP);

#define kPFIterateFloatSuite "PF iterateFloat Suite"
#define kPFIterateFloatSuiteVersion1 1
struct PF_iterateFloatSuite1 {
    PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                      PF_IteratePixelFloatFunc pix_fn, PF_EffectWorld* dst);
};

#define kPFPixelDataSuite "PF Pixel Data Suite"
#define kPFPixelDataSuiteVersion1 1
struct PF_PixelDataSuite1 {
    // The three getters differ only in the pixel type written to *pixPP; call the one that matches
    // the format that PF_GetPixelFormat reports for the world.
    PF_Err (*get_pixel_data8)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel8** pixPP);
    PF_Err (*get_pixel_data16)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel16** pixPP);
    PF_Err (*get_pixel_data_float)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0,
                                   PF_PixelFloat** pixPP);
};

#include "sdk/SuiteTraits.h"
// Each line specialises SuiteTraits, so the suite type alone supplies the name and version for
// AcquireSuite. A suite with no such line leaves SuiteTraits undefined, and code that uses it does
// not compile.
KAVEL_SUITE_TRAITS(PF_HandleSuite2, kPFHandleSuite, kPFHandleSuiteVersion2);
KAVEL_SUITE_TRAITS(PF_ANSICallbacksSuite1, kPFANSISuite, kPFANSISuiteVersion1);
KAVEL_SUITE_TRAITS(PF_WorldSuite2, kPFWorldSuite, kPFWorldSuiteVersion2);
KAVEL_SUITE_TRAITS(PF_iterateFloatSuite1, kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1);
KAVEL_SUITE_TRAITS(PF_PixelDataSuite1, kPFPixelDataSuite, kPFPixelDataSuiteVersion1);
