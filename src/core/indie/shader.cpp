/*
 * Finds or makes shader records by name in a fixed array, remembers which one is current, and
 * passes shader operations on to kv_state.rend_imp when there is one. Lookup, creation, counting
 * and reset take the GET_SHADER mutex, while the renderer, print and popup calls are made outside
 * it. A new record is zeroed, named and typed before the renderer's CreateShader receives it. A
 * separate helper tests whether a model's XML description holds an INFO array.
 */
#include "shader.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "bitmap.h"
#include "core-state.h"
#include "draw.h"
#include "engine-database.h"
#include "korva-string.h"
#include "rend-imp.h"
#include "threads.h"

namespace {

KvShader g_shaders[KV_MAX_SHADERS];
int g_shader_count = 0; // records used so far, guarded by GET_SHADER
KvShader *g_current_shader = nullptr;

} // namespace

KvShader *KV_GetShader(const char *name) {
    if (name == nullptr)
        name = "!NONE";
    KvShader *shader = nullptr;
    bool created = false;
    KVI_LockCoreMutex(KV_MUTEX_GET_SHADER);
    for (int i = 0; i < g_shader_count && g_shaders[i].name != nullptr; i++) {
        if (strcmp(g_shaders[i].name, name) == 0) {
            shader = &g_shaders[i];
            break;
        }
    }
    // With 31 records used, the new one takes index 31 and the count becomes 32; the next unknown
    // name finds no room, leaves shader null and ends in the popup below.
    if (shader == nullptr && g_shader_count < KV_MAX_SHADERS) {
        shader = &g_shaders[g_shader_count++];
        memset(shader, 0, sizeof(*shader));
        shader->name = KV_StrDup(name);
        shader->created = 1;
        shader->type =
            strcmp(name, "!DOT3_DIRECTIONAL") == 0 ? KV_SHADER_DOT3_DIRECTIONAL : KV_SHADER_PLAIN;
        created = true;
    }
    KVI_UnlockCoreMutex(KV_MUTEX_GET_SHADER);
    // A record found by the search returns here, so the log line and the renderer's CreateShader
    // run only for the call that made the record.
    if (shader != nullptr && !created)
        return shader;

    // The log takes PRINT; it is never taken while GET_SHADER is held.
    if (kv != nullptr && kv->Print != nullptr)
        kv->Print("..caching shader '%s'\n", name);
    if (shader == nullptr) {
        if (kv != nullptr && kv->Popup != nullptr)
            kv->Popup(KV_LOG_WARNING, " ! Korva out of free shaders.\n");
        return nullptr;
    }
    if (kv_state.rend_imp != nullptr)
        kv_state.rend_imp->CreateShader(shader);
    if (kv != nullptr && kv->Print != nullptr)
        kv->Print("\n");
    return shader;
}

void KV_SetShader(KvShader *shader) {
    g_current_shader = shader;
    if (kv_state.rend_imp != nullptr)
        kv_state.rend_imp->SetShader(shader);
}

void KV_SetShaderTexture(int32_t stage, RendImpTexture *texture) {
    if (kv_state.rend_imp != nullptr)
        kv_state.rend_imp->SetTexture(stage, texture);
}

void KV_SetShaderParameter(int32_t a, int32_t b, int32_t c) {
    if (kv_state.rend_imp != nullptr)
        kv_state.rend_imp->SetShaderParameter(a, b, c);
}

void KV_DrawBitmapRSWithShader(KvBitmap *bitmap, float x, float y, float angle, float scale) {
    if (bitmap == nullptr || kv_state.rend_imp == nullptr)
        return;
    KvVertex *shared = KVI_GetDrawState()->quad;
    KVI_PlaceRotatedBitmapQuad(shared, bitmap, x, y, angle, scale);
    // As with the other shared-quad calls, the callbacks change a copy: a callback's colour or
    // depth must not stay in the shared quad for every later call.
    KvVertex quad[4];
    memcpy(quad, shared, sizeof(quad));
    KVI_RunVertexCallbacks(quad, 4);
    kv_state.rend_imp->DrawWithShader(bitmap, quad);
}

KvShader *KVI_GetCurrentShader() { return g_current_shader; }

int KVI_GetShaderCount() {
    KVI_LockCoreMutex(KV_MUTEX_GET_SHADER);
    int count = g_shader_count;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_SHADER);
    return count;
}

bool KVI_HasModelDescription(const char *model_name) {
    if (model_name == nullptr)
        return false;
    char file_name[512];
    int length = snprintf(file_name, sizeof(file_name), "%s.xml", model_name);
    // snprintf returns the length it needed without the terminator: a 507-character name plus
    // ".xml" gives 511 and fits, while 508 gives 512 and is refused rather than looked up under a
    // cut name.
    if (length < 0 || length >= (int)sizeof(file_name))
        return false;
    KV_DataManList list;
    KV_DataMan *database = KVI_GetDataMan(&list, file_name);
    // The answer is taken before the list is freed, because the database was loaded into that
    // list.
    bool found = database != nullptr && database->GetArray("INFO") != nullptr;
    KVI_FreeDataMan(&list, file_name);
    return found;
}

void KVI_FillShaderInterface(KvShaderTable *table) {
    if (table == nullptr)
        return;
    table->GetShader = KV_GetShader;
    table->SetShader = KV_SetShader;
    table->SetShaderTexture = KV_SetShaderTexture;
    table->SetShaderParameter = KV_SetShaderParameter;
    table->DrawBitmapRSWithShader = KV_DrawBitmapRSWithShader;
}

void KVI_ResetShaderState() {
    KVI_LockCoreMutex(KV_MUTEX_GET_SHADER);
    // The names are freed first, since the memset below wipes the table's pointers to them.
    for (int i = 0; i < g_shader_count; i++)
        KV_Free(g_shaders[i].name);
    memset(g_shaders, 0, sizeof(g_shaders));
    g_shader_count = 0;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_SHADER);
    // The current shader points into the table, so it must not outlive the records.
    g_current_shader = nullptr;
}
