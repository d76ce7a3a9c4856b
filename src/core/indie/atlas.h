// Packing several bitmaps into one power-of-two atlas bitmap, used when a bitmap sequence
// is built from its frame files. Runs on the caller's thread, which holds the busy locks
// of the atlas and of the packed bitmaps.
#ifndef KORVA_ATLAS_H
#define KORVA_ATLAS_H

struct KvBitmap;

// Frees the atlas's pixels and makes it a fresh record named "atlas" (pack mode
// NO_PADDING) of the smallest power-of-two size, 32 up to the limits, that holds every
// bitmap on shelves with 2-pixel margins; among equal areas the squarer size wins. Copies
// each bitmap's pixels in and writes its place into its hw.u0/v0/u1/v1; the bitmaps keep
// their own pixels. False with no bitmaps. When they cannot fit within the limits the
// process ends with exit status 1: a sequence that large is a content error that must be
// fixed before shipping, since other platforms could not load it either.
bool KVI_PackBitmaps(KvBitmap *atlas, KvBitmap **bitmaps, int count, int max_width, int max_height);

// Copies a bitmap's rows into the atlas with its top-left pixel at (x, y); whatever would
// fall outside the atlas is left out.
void KVI_BlitIntoAtlas(const KvBitmap *bitmap, int x, int y, KvBitmap *atlas);

#endif // KORVA_ATLAS_H
