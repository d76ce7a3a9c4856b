// Image loading and saving: PNG (libpng), JPEG (libjpeg) and TGA files to and from the
// 4-byte pixel buffers of KvBitmap records. Any thread may call it: the loader keeps no
// state between calls, and the caller holds the busy lock of the bitmap it fills.
#ifndef KORVA_IMAGE_LOADER_H
#define KORVA_IMAGE_LOADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct KvBitmap;
struct jpeg_decompress_struct;

// One picture's pixels take at most this many bytes (width x height x 4), checked against its
// header before anything is allocated; created bitmaps and render targets keep the same bound.
// It is what the game can use, with room: the largest picture its data holds is 1024 x 768
// (3 MiB: the title's and the menu's backdrops), the largest it builds from its data is a
// sequence's atlas of at most 2048 x 2048 (16 MiB, KV_SEQUENCE_ATLAS_LIMIT), and the largest it
// creates is a developer's screenshot, whose render target is as large as the screenshot: 1920 x
// 1080 for the resolution menu's largest size (7.9 MiB), 3840 x 2160 for a 4K screen (31.6 MiB).
// 64 MiB is twice that screenshot and four times the atlas, a sixteenth of what a hostile header
// could ask for before (1 GiB). A long thin picture is as welcome as a square one: the bound is on
// bytes, and the sides go as far as each format allows. BaronPictureBoundTest fails when a picture
// of the assembled resource tree passes it.
const int64_t KV_MAX_IMAGE_BYTES = (int64_t)64 << 20;
// Sides of images whose format sets no limit of its own: created bitmaps and render targets,
// the frames of sequence files. TGA's 16-bit sides end at the same number; PNG and JPEG
// files keep their libraries' own limits.
const int32_t KV_MAX_IMAGE_SIDE = 65535;
// Both sides 1 to max_side and width x height x 4 within KV_MAX_IMAGE_BYTES.
bool KV_ImageSizeFits(int64_t width, int64_t height, int64_t max_side);

class ImageLoaderImp {
  public:
    virtual ~ImageLoaderImp();
    // Width and height of an image file without decoding its pixels.
    virtual bool GetImageDimensions(KvBitmap *bitmap, const char *name) = 0;
    // Decodes a file of the virtual file system, chosen by its extension.
    virtual bool LoadImage(KvBitmap *bitmap, const char *name) = 0;
    // Gives the bitmap a new, uninitialised buffer of width x height pixels.
    virtual void AllocateImagePixels(KvBitmap *bitmap, int width, int height);
    virtual void FreeImagePixels(KvBitmap *bitmap) = 0;
    // Writes PNG, JPEG (with the quality, 0..100) or TGA by the name's ending. Names with
    // a scheme ("user://") are mapped to native paths, others are native paths already.
    virtual bool SaveImage(KvBitmap *bitmap, const char *name, int quality) = 0;
};

class ImageLoaderImpPortable : public ImageLoaderImp {
  public:
    bool GetImageDimensions(KvBitmap *bitmap, const char *name) override;
    bool LoadImage(KvBitmap *bitmap, const char *name) override;
    void FreeImagePixels(KvBitmap *bitmap) override;
    bool SaveImage(KvBitmap *bitmap, const char *name, int quality) override;

    // Decoders from memory; also used for the atlas inside bitmap-sequence files. They
    // set the bitmap's pixel pointer without freeing what it held, so the bitmap must
    // hold no pixels (LoadImage frees them first). A failed decode leaves no pixels.
    static bool LoadPNG(KvBitmap *bitmap, const uint8_t *data, size_t size);
    static bool LoadJPG(KvBitmap *bitmap, const uint8_t *data, size_t size);
    static bool LoadTGA(KvBitmap *bitmap, const uint8_t *data, size_t size);
    // Header readers: set the logical size only; the bitmap is left without pixels.
    static bool ReadPNGDimensions(KvBitmap *bitmap, const uint8_t *data, size_t size);
    static bool ReadJPGDimensions(KvBitmap *bitmap, const uint8_t *data, size_t size);
    static bool ReadTGADimensions(KvBitmap *bitmap, const uint8_t *data, size_t size);

    // WritePNG writes to a file the caller opened and closes (the sequence writer embeds
    // the PNG in its own file); WriteJPG and WriteTGA create the file at the native path
    // and replace it only once it is complete.
    static bool WritePNG(KvBitmap *bitmap, FILE *file);
    static bool WriteJPG(KvBitmap *bitmap, const char *native_path, int quality);
    static bool WriteTGA(KvBitmap *bitmap, const char *native_path);

    // A 32 x 32 pattern for looking at a renderer without any image file.
    static void FillTestPattern(KvBitmap *bitmap);
};

// The one loader of the process, created on the first call.
ImageLoaderImp *CreateImageLoaderImpPortable();

// The pixel byte order of every decoder and encoder. The core calls this with the
// renderer's answer after each renderer initialisation; until then pixels are R, G, B, A.
void KVI_SetImageLoaderBGRAPixels(bool bgra);
bool KVI_ImageLoaderUsesBGRAPixels();

// How many decodes on the calling thread have given up so far because their work was asked to
// stop (work-watch.h). Each said so in the log; a load that failed by it, seen by the count
// changing across it, says nothing more of its failure.
uint64_t KVI_DecodeGiveUps();

// libjpeg data source reading from a memory buffer. Data that ends before the image does is an
// error: the decoder's error exit runs and a truncated JPEG is refused.
void KVI_InitJPGMemorySource(jpeg_decompress_struct *decompressor, const uint8_t *data,
                             size_t size);

#endif // KORVA_IMAGE_LOADER_H
