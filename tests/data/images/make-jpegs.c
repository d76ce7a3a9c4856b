/* Writes the small JPEG files the image loader tests and the fuzz seeds use.
 *
 *   cc make-jpegs.c -ljpeg -o /tmp/make-jpegs && /tmp/make-jpegs <this folder> <corpus folder>
 *
 * Each picture is 16 x 16 with flat areas, so a decoder's output can be checked against the
 * values below with a small tolerance:
 *   rgb.jpg          left half (200, 30, 30), right half (30, 30, 200)
 *   rgb-progressive.jpg  the same, progressive
 *   grey.jpg         one component: left half 40, right half 220
 *   cmyk.jpg         four components (Adobe CMYK), flat
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

static int write_jpeg(const char *folder, const char *name, int components, J_COLOR_SPACE space,
                      int progressive)
{
    char path[1024];
    snprintf(path, sizeof(path), "%s/%s", folder, name);
    FILE *file = fopen(path, "wb");
    if (!file) return 0;
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    JSAMPLE row[16 * 4];
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            JSAMPLE *p = row + x * components;
            int left = x < 8;
            if (components == 1) {
                p[0] = left ? 40 : 220;
            } else if (components == 3) {
                p[0] = left ? 200 : 30;
                p[1] = 30;
                p[2] = left ? 30 : 200;
            } else {
                p[0] = 10;
                p[1] = 20;
                p[2] = 30;
                p[3] = 40;
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(file) == 0;
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (!write_jpeg(argv[i], "rgb.jpg", 3, JCS_RGB, 0) ||
            !write_jpeg(argv[i], "rgb-progressive.jpg", 3, JCS_RGB, 1) ||
            !write_jpeg(argv[i], "grey.jpg", 1, JCS_GRAYSCALE, 0) ||
            !write_jpeg(argv[i], "cmyk.jpg", 4, JCS_CMYK, 0)) {
            fprintf(stderr, "make-jpegs: could not write into %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
