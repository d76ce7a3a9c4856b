// gl-floor [--frames-warmup K] [N [F]]: the floor the sprite benchmark is measured against: the
// same sprite field drawn by a plain OpenGL program with no engine, one client-array draw a frame
// (the same 24-byte vertices the engine hands its renderer: position, BGRA colour, texture
// coordinates; four a sprite, six 32-bit indices), in a 1024 x 768 SDL window with vsync off.
// Prints the result line of sprite-run.h. Exit codes: 0 done, 1 the run failed, 2 bad
// arguments, 77 no display to open a window on.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sprite-field.h"
#include "sprite-run.h"

namespace {

using namespace sprite_field;

const int kExitNoDisplay = 77;

struct Vertex {
    float x, y, z;
    uint8_t bgra[4];
    float u, v;
};

void Usage(const char *error) {
    fprintf(stderr, "gl-floor: %s\nusage: gl-floor %s\n", error, SpriteRunUsage());
}

GLuint MakeSpriteTexture() {
    std::vector<uint8_t> pixels((size_t)kSpriteSize * kSpriteSize * 4);
    PaintSprite(pixels.data(), kSpriteSize);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpriteSize, kSpriteSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

// Four white vertices a sprite, in the engine's order: top-left, top-right, bottom-left,
// bottom-right.
void FillVertices(const std::vector<Sprite> &sprites, std::vector<Vertex> *vertices) {
    const float size = (float)kSpriteSize;
    Vertex *v = vertices->data();
    for (const Sprite &s : sprites) {
        const float xs[4] = {s.x, s.x + size, s.x, s.x + size};
        const float ys[4] = {s.y, s.y, s.y + size, s.y + size};
        const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i, ++v) {
            v->x = xs[i];
            v->y = ys[i];
            v->z = 0.0f;
            memset(v->bgra, 255, 4);
            v->u = us[i];
            v->v = vs[i];
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    SpriteRunOptions options;
    std::string error;
    if (!ParseSpriteRunArguments(argc, argv, &options, &error)) {
        Usage(error.c_str());
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "gl-floor: no display to run on (%s)\n", SDL_GetError());
        return kExitNoDisplay;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || (strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)) {
        fprintf(stderr, "gl-floor: no display to run on (video driver '%s')\n",
                driver ? driver : "");
        return kExitNoDisplay;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *window =
        SDL_CreateWindow("gl-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                         kScreenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        fprintf(stderr, "gl-floor: unable to open the window (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);

    std::vector<Sprite> sprites = MakeSprites(options.sprite_count);
    std::vector<Vertex> vertices((size_t)options.sprite_count * 4);
    std::vector<uint32_t> indices((size_t)options.sprite_count * 6);
    for (uint32_t k = 0; k < (uint32_t)options.sprite_count; ++k) {
        const uint32_t pattern[6] = {0, 1, 2, 1, 3, 2};
        for (int i = 0; i < 6; ++i)
            indices[k * 6 + i] = 4 * k + pattern[i];
    }

    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kScreenWidth, kScreenHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, MakeSpriteTexture());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), &vertices[0].bgra);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);

    SpriteFrameTimer timer(options);
    uint32_t last_ms = SDL_GetTicks();
    bool quit = false;
    while (!quit && !timer.Done()) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;
        // The engine's step: whole milliseconds of the last frame.
        uint32_t now_ms = SDL_GetTicks();
        Update(&sprites, 0.001f * (float)(now_ms - last_ms));
        last_ms = now_ms;

        glClearColor(0.08f, 0.08f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        FillVertices(sprites, &vertices);
        glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_INT, indices.data());
        timer.Mark();
        SDL_GL_SwapWindow(window);
    }
    // No SDL_Quit, as in the engine's benchmark: closing the display unloads the GL driver.
    if (!timer.Done()) {
        fprintf(stderr, "gl-floor: the run ended after %d of %d frames.\n",
                (int)timer.FrameTimes().size(), options.frame_count);
        return 1;
    }
    printf("%s\n", SpriteRunReport("gl-floor", options, timer.FrameTimes()).c_str());
    return 0;
}
