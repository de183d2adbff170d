// The host's Drawbot drawing interface: a drawing reference hands out a supplier (which
// makes pens, brushes, paths and images) and a surface (which draws them). Objects made by
// the supplier are given back with ReleaseObject.
#pragma once

#include "sdk/SPBasic.h"
#include "sdk/SuiteTraits.h"

typedef A_u_char DRAWBOT_Boolean;
typedef float DRAWBOT_FloatType;

struct _DRAWBOT_DrawRef;
struct _DRAWBOT_SupplierRef;
struct _DRAWBOT_SurfaceRef;
struct _DRAWBOT_ObjectRef;
typedef _DRAWBOT_DrawRef* DRAWBOT_DrawRef;
typedef _DRAWBOT_SupplierRef* DRAWBOT_SupplierRef;
typedef _DRAWBOT_SurfaceRef* DRAWBOT_SurfaceRef;
// Pens, brushes, paths and images are all objects of the supplier.
typedef _DRAWBOT_ObjectRef* DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PenRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;

struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;
};
struct DRAWBOT_PointF32 {
    float x, y;
};
struct DRAWBOT_RectF32 {
    float left, top, width, height;
};

enum {
    kDRAWBOT_FillType_EvenOdd = 0,
    kDRAWBOT_FillType_Winding = 1,
};
typedef A_long DRAWBOT_FillType;

// Four bytes per pixel; the letters give the order of the colour bytes in memory, the
// fourth byte (first for 32RGB, last for 32BGR) is not read.
enum {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR = 1,
    kDRAWBOT_PixelLayout_32RGB = 2,
    kDRAWBOT_PixelLayout_32BGR = 3,
};
typedef A_long DRAWBOT_PixelLayout;

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
struct DRAWBOT_DrawbotSuite1 {
    SPErr (*GetSupplier)(DRAWBOT_DrawRef drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    SPErr (*GetSurface)(DRAWBOT_DrawRef drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
};

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
struct DRAWBOT_SupplierSuite1 {
    SPErr (*NewPen)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colorP, float size,
                    DRAWBOT_PenRef* out_penP);
    SPErr (*NewBrush)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colorP,
                      DRAWBOT_BrushRef* out_brushP);
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef supplier, int width, int height, int row_bytes,
                                DRAWBOT_PixelLayout layout, const void* dataP,
                                DRAWBOT_ImageRef* out_imageP);
    SPErr (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* out_pathP);
    SPErr (*SupportsPixelLayoutBGRA)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* out_supportsP);
    SPErr (*PrefersPixelLayoutBGRA)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* out_prefersP);
    SPErr (*SupportsPixelLayoutARGB)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* out_supportsP);
    SPErr (*PrefersPixelLayoutARGB)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* out_prefersP);
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2
struct DRAWBOT_SurfaceSuite2 {
    SPErr (*FillPath)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                      DRAWBOT_FillType fill_type);
    SPErr (*StrokePath)(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path);
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image,
                       const DRAWBOT_PointF32* originP, float alpha);
};

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1
struct DRAWBOT_PathSuite1 {
    SPErr (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
    SPErr (*LineTo)(DRAWBOT_PathRef path, float x, float y);
    // Two control points, then the end point.
    SPErr (*BezierTo)(DRAWBOT_PathRef path, const DRAWBOT_PointF32* pt1P,
                      const DRAWBOT_PointF32* pt2P, const DRAWBOT_PointF32* pt3P);
    SPErr (*AddRect)(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rectP);
    SPErr (*Close)(DRAWBOT_PathRef path);
};

KAVEL_SUITE_TRAITS(DRAWBOT_DrawbotSuite1, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1);
KAVEL_SUITE_TRAITS(DRAWBOT_SupplierSuite1, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1);
KAVEL_SUITE_TRAITS(DRAWBOT_SurfaceSuite2, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2);
KAVEL_SUITE_TRAITS(DRAWBOT_PathSuite1, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1);
