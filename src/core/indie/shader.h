// Shader records: a fixed table of named shaders behind the shader table that the interface
// table's last entry points to. The operations record the shader and hand every call to the
// renderer's shader hooks; the renderers of this system ignore them, so a renderer with shader
// support can be put behind the table without changing the program.
// kv->GetShader may be called from any thread (core mutex GET_SHADER guards the table; the
// renderer hook runs on the calling thread); the other operations belong to the renderer thread.
#pragma once

#include <cstdint>

#include "korva-interface.h"

const int KV_MAX_SHADERS = 32;

// Values of KvShader::type.
enum : int16_t {
    KV_SHADER_PLAIN = 0,
    KV_SHADER_DOT3_DIRECTIONAL = 1, // the name "!DOT3_DIRECTIONAL"
};

struct KvShader {
    char *name;      // heap copy owned by the record; null marks a free record
    int16_t created; // 1 once the record is made; nothing reads it
    int16_t type;
    void *renderer_data[4]; // the renderer's own, zeroed when the record is made
};

// The shader table's operations. A null name means "!NONE". Records are never freed during a run,
// so a returned pointer stays valid; null (with a warning popup) once all 32 are in use.
KvShader *KV_GetShader(const char *name);
void KV_SetShader(KvShader *shader);
void KV_SetShaderTexture(int32_t stage, RendImpTexture *texture);
void KV_SetShaderParameter(int32_t a, int32_t b, int32_t c);
// The quad of kv->DrawBitmapRS, handed to the renderer's shader draw at once, ahead of whatever
// the draw batcher still holds.
void KV_DrawBitmapRSWithShader(KvBitmap *bitmap, float x, float y, float angle, float scale);

KvShader *KVI_GetCurrentShader();
// Records used so far.
int KVI_GetShaderCount();

// Whether the model description "<model_name>.xml" has an INFO array; loads it into a list of
// its own and frees it again.
bool KVI_HasModelDescription(const char *model_name);

// Fills the five entries of the shader table.
void KVI_FillShaderInterface(KvShaderTable *table);
// Part of the core state reset: frees the names, empties the table, forgets the current shader.
void KVI_ResetShaderState();
