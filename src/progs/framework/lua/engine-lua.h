// Drawing helpers of the engine bindings that the components draw with as well: a bitmap drawn
// mirrored left to right or top to bottom, centred on a point as kv->DrawBitmapRS draws it. Frame
// thread only: they change the bitmap's GPU record for the one draw.
#pragma once

struct KvBitmap;

// The bitmap's left and right texture edges exchanged for the draw. Null draws nothing.
void DrawBitmapMirroredRS(KvBitmap *bitmap, float x, float y, float angle, float scale);
// Its top and bottom texture edges exchanged for the draw. Null draws nothing.
void DrawBitmapMirroredVerticalRS(KvBitmap *bitmap, float x, float y, float angle, float scale);
