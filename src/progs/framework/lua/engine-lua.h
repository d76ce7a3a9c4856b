// Drawing helpers of the engine bindings that the components draw with as well: a bitmap placed
// by its top-left corner, or drawn mirrored left to right or top to bottom, centred on a point
// as kv->DrawBitmapRS draws it. Frame thread only: the mirrored ones change the bitmap's GPU
// record for the one draw.
#pragma once

struct KvBitmap;

// kv->DrawBitmapRS placed so that the scaled bitmap's top-left corner lands on (x, y), half a
// pixel further for odd sizes. Null draws nothing.
void DrawBitmapScaled(KvBitmap *bitmap, float x, float y, float scale);

// The bitmap's left and right texture edges exchanged for the draw. Null draws nothing.
void DrawBitmapMirroredRS(KvBitmap *bitmap, float x, float y, float angle, float scale);
// Its top and bottom texture edges exchanged for the draw. Null draws nothing.
void DrawBitmapMirroredVerticalRS(KvBitmap *bitmap, float x, float y, float angle, float scale);
