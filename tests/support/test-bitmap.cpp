#include "test-bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>

#include "image-loader.h"
#include "korva-string.h"

std::string ToString(const Rgba &colour) {
    char text[48];
    snprintf(text, sizeof(text), "(%d, %d, %d, %d)", colour.r, colour.g, colour.b, colour.a);
    return text;
}

TestBitmap::TestBitmap() { memset(&bitmap_, 0, sizeof(bitmap_)); }

TestBitmap::TestBitmap(int width, int height, bool has_alpha, const char *name) {
    KVI_InitBitmap(&bitmap_, name);
    bitmap_.width = bitmap_.image_width = width;
    bitmap_.height = bitmap_.image_height = height;
    const size_t bytes = (size_t)width * (size_t)height * 4u;
    bitmap_.pixels = bytes ? (uint8_t *)calloc(bytes, 1) : nullptr;
    if (has_alpha)
        bitmap_.flags |= KV_BITMAP_HAS_ALPHA;
}

TestBitmap::~TestBitmap() {
    free(bitmap_.pixels);
    KV_Free(bitmap_.name);
    KV_Free(bitmap_.source_file);
}

Rgba TestBitmap::At(int x, int y) const {
    const uint8_t *p = bitmap_.pixels + ((size_t)y * bitmap_.image_width + x) * 4u;
    return Rgba{p[0], p[1], p[2], p[3]};
}

void TestBitmap::Set(int x, int y, Rgba colour) {
    uint8_t *p = bitmap_.pixels + ((size_t)y * bitmap_.image_width + x) * 4u;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void TestBitmap::Fill(Rgba colour) {
    for (int y = 0; y < bitmap_.image_height; y++)
        for (int x = 0; x < bitmap_.image_width; x++)
            Set(x, y, colour);
}

KvBitmap ResidentBitmapRecord(int width, int height, uintptr_t texture) {
    KvBitmap bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    bitmap.width = bitmap.image_width = width;
    bitmap.height = bitmap.image_height = height;
    bitmap.load_state = KV_BITMAP_LOADED;
    bitmap.hw.on_gpu = KV_BITMAP_ON_GPU;
    bitmap.hw.u0 = 0.0f;
    bitmap.hw.v0 = 0.0f;
    bitmap.hw.u1 = 1.0f;
    bitmap.hw.v1 = 1.0f;
    bitmap.hw.texture = reinterpret_cast<RendImpTexture *>(texture);
    return bitmap;
}

bool WriteImageFile(const std::string &path, int width, int height, Rgba colour) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    TestBitmap image(width, height, true, path.c_str());
    image.Fill(colour);
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (ending == ".tga")
        return ImageLoaderImpPortable::WriteTGA(image.get(), path.c_str());
    if (ending == ".jpg")
        return ImageLoaderImpPortable::WriteJPG(image.get(), path.c_str(), 95);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = ImageLoaderImpPortable::WritePNG(image.get(), file);
    return fclose(file) == 0 && written;
}
