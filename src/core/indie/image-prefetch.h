// Decoding ahead: image files that are known to be wanted soon (the first screen's, named by
// the configuration) are read and decoded in order on a thread of their own, "ImagePrefetch",
// while the caller goes on with other work (at start-up: waiting for the window and its GL
// context). A later decode of one of those files takes the decoded pixels instead of decoding
// again; uploading them stays with the caller's usual path, so nothing here touches the
// renderer. A file that cannot be read or decoded here is simply left to the caller, whose own
// decode then reports it as it always does.
// Every function may be called from any thread.
#pragma once

#include "bitmap.h"

// Starts decoding the comma-separated image files (.png, .jpg, .tga; blanks around names are
// ignored) of `list` in the order given. False, with nothing started, when the list names no
// such file or a prefetch is under way already.
bool KVI_StartImagePrefetch(const char *list);

// Takes the decoded image of `file_name` into `bitmap` (its pixels, size and alpha flag; the
// bitmap holds no pixels): true when it was decoded ahead in the pixel order the image loader
// uses now. A file still waiting its turn leaves the queue and false is returned, as for a file
// never asked for, one that failed, or one taken already: the caller decodes it itself. A file
// being decoded right now is waited for.
bool KVI_TakePrefetchedImage(KvBitmap *bitmap, const char *file_name);

// Waits until no file is queued or being decoded (for tools and tests that need the decoding
// done before they go on).
void KVI_WaitForImagePrefetch();

// Ends the prefetch: the thread finishes the file it decodes and stops; what nobody took is
// freed. A later start begins anew.
void KVI_StopImagePrefetch();

// How many images were taken since the last start (for the start-up report and tests).
int KVI_GetPrefetchedImagesTaken();
