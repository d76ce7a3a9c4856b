// The KV_ family: the Lua functions through which scripts reach the engine directly. Scripts
// name bitmaps, fonts and sounds by resource name and never hold engine pointers; every call
// looks its resource up again. Arguments are read by position without type checks, and an
// optional argument counts as given when its position exists, even as an explicit nil. A
// missing name reaches no engine call. KV_CallExtension reaches only the extensions listed in
// kScriptExtensions.
#include "lua/engine-lua.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstring>

#include "bitmap.h"
#include "file-system.h"
#include "font.h"
#include "image-loader.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-names.h"
#include "korva-string.h"
#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "lua/lua-text.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "script-keep.h"
#include "sound-record.h"
#include "upload-queue.h"

namespace {

// kv->CallExtension hands the parameter over in a buffer of this size.
const int kExtensionParameterSize = 1024;

// Bitmaps that are read or drawn: a loaded one as it is, else loaded with the default cache
// mode (kv->GetBitmap gives it its one reference only once).
KvBitmap *LookUpBitmap(const char *name) {
    // Callers hand in the result of ResourceNameArgument without testing it. A missing name then
    // comes back as a null bitmap, which each caller turns into 0 or no action.
    if (name == nullptr)
        return nullptr;
    // The fallback can load, so even a question such as KV_GetBitmapWidth may bring a bitmap into
    // memory. Bindings that must not load, KV_IsBitmapReady and KV_ReleaseBitmap, make the
    // lookup-only call themselves instead of coming through here.
    KvBitmap *bitmap = kv->GetBitmapEx(name, KV_CACHE_LOOKUP_ONLY);
    return bitmap != nullptr ? bitmap : kv->GetBitmap(name);
}

// In developer mode a bitmap that cannot draw is reported under the script's own name for the
// call; the checks only report, except that a missing bitmap draws nothing.
KvBitmap *GetBitmapForDrawing(const char *name, const char *caller) {
    KvBitmap *bitmap = LookUpBitmap(name);
    // Outside developer mode this may return null without a word, so the caller has to test the
    // result or hand it to a helper that does, as KV_DrawBitmapS does with DrawBitmapScaled.
    if (!KVI_InDeveloperMode())
        return bitmap;
    if (bitmap == nullptr) {
        kv->Popup(KV_LOG_WARNING, "In %s: Trying to draw null bitmap.", caller);
        return nullptr;
    }
    const char *bitmap_name = OrNull(bitmap->name);
    // A name that starts with '!' skips the remaining checks and is drawn without reports.
    if (bitmap_name[0] == '!')
        return bitmap;
    if (bitmap->ref_count < 1)
        kv->Popup(KV_LOG_WARNING, "In %s: Bitmap '%s' reference count is %d", caller, bitmap_name,
                  (int)bitmap->ref_count);
    // The checks do not exclude each other: a bitmap with reference count 0 and width 0 raises two
    // popups in one call and is still returned for drawing.
    if (!(bitmap->hw.on_gpu & KV_BITMAP_ON_GPU))
        kv->Popup(KV_LOG_WARNING, "In %s: Bitmap '%s' hw data not ready.", caller, bitmap_name);
    if (bitmap->width < 1 || bitmap->height < 1)
        kv->Popup(KV_LOG_WARNING, "In %s: Bitmap '%s' invalid dimensions %dx%d.", caller,
                  bitmap_name, (int)bitmap->width, (int)bitmap->height);
    return bitmap;
}

} // namespace

// Puts the top-left corner on (x, y) at any scale.
void DrawBitmapScaled(KvBitmap *bitmap, float x, float y, float scale) {
    if (bitmap == nullptr)
        return;
    // kv->DrawBitmapRS places a bitmap by its centre, so half the scaled size is added to the
    // corner. With x = 100, scale 2 and a width of 10, cx is 100 + 20 / 2 = 110.
    float cx = x + scale * (float)bitmap->width / 2.0f;
    float cy = y + scale * (float)bitmap->height / 2.0f;
    // The half pixel depends on the unscaled size being odd and is not multiplied by the scale. A
    // width of 5 at scale 1 and x = 100 gives 102.5, then 103.
    if (bitmap->width & 1)
        cx += 0.5f;
    if (bitmap->height & 1)
        cy += 0.5f;
    kv->DrawBitmapRS(bitmap, cx, cy, 0.0f, scale);
}

// The core reads the texture rectangle while it builds the quad, so swapping two of its edges
// for the one call mirrors the bitmap. GPU data change only on the frame thread, which is the
// one that draws.
void DrawBitmapMirroredRS(KvBitmap *bitmap, float x, float y, float angle, float scale) {
    if (bitmap == nullptr)
        return;
    // Only the texture edges change places; position, angle and scale go to the engine as given. A
    // rectangle from u 0.25 to 0.5 is read from 0.5 to 0.25 for this draw.
    KV_Swap(bitmap->hw.u0, bitmap->hw.u1);
    kv->DrawBitmapRS(bitmap, x, y, angle, scale);
    // Swapping again restores the record. Without it every later draw of this bitmap would stay
    // mirrored until the next mirrored call turned it back, so no return may be put between the
    // two swaps.
    KV_Swap(bitmap->hw.u0, bitmap->hw.u1);
}

// The v edges take the place of the u edges here, with the same need to restore them after the
// draw. No row of kEngineFunctions names this helper, so only C++ code reaches it.
void DrawBitmapMirroredVerticalRS(KvBitmap *bitmap, float x, float y, float angle, float scale) {
    if (bitmap == nullptr)
        return;
    KV_Swap(bitmap->hw.v0, bitmap->hw.v1);
    kv->DrawBitmapRS(bitmap, x, y, angle, scale);
    KV_Swap(bitmap->hw.v0, bitmap->hw.v1);
}

namespace {

// Alignment words are searched as substrings, with letter case. "CENTER" centres both ways only
// when neither HCENTER nor VCENTER has been found, so "HCENTER BOTTOM" keeps to the bottom.
int AlignmentFlags(const char *words) {
    if (words == nullptr)
        return KV_ALIGN_TOP_LEFT;
    // Flags are gathered over the whole text, so the order of the words and what stands between
    // them do not matter: "RIGHT BOTTOM" and "BOTTOM|RIGHT" give the same result. Text with none
    // of the words stays top left.
    int flags = KV_ALIGN_TOP_LEFT;
    if (strstr(words, "BOTTOM") != nullptr)
        flags |= KV_ALIGN_BOTTOM;
    if (strstr(words, "RIGHT") != nullptr)
        flags |= KV_ALIGN_RIGHT;
    if (strstr(words, "HCENTER") != nullptr)
        flags |= KV_ALIGN_HCENTER;
    if (strstr(words, "VCENTER") != nullptr)
        flags |= KV_ALIGN_VCENTER;
    if (strstr(words, "CENTER") != nullptr && (flags & KV_ALIGN_CENTER) == 0)
        flags |= KV_ALIGN_CENTER;
    return flags;
}

// Turns an engine pointer into what scripts may hold. lua_pushstring copies the name, so the
// script's text outlives the bitmap. "!NONE" stands for both a null bitmap and one without a name,
// which means scripts get text in every case.
void PushBitmapName(lua_State *state, const KvBitmap *bitmap) {
    lua_pushstring(state, bitmap != nullptr && bitmap->name != nullptr ? bitmap->name : "!NONE");
}

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------

int LuaLoadBitmap(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    KvCacheMode mode = KV_CACHE_DEFAULT;
    if (HasArgument(state, 2)) {
        const char *word = lua_tostring(state, 2);
        if (KV_StrEqual(word, "NOTHING")) {
            mode = KV_CACHE_NOTHING;
        } else if (!KV_StrEqual(word, "DEFAULT")) {
            // An unknown word only warns; mode is still KV_CACHE_DEFAULT and the load below goes
            // ahead with it.
            kv->Popup(KV_LOG_WARNING, "Unsupported cache mode in lua KV_LoadBitmap (%s, %s)",
                      OrNull(name), OrNull(word));
        }
    }
    PushBitmapName(state, name != nullptr ? kv->LoadBitmap(name, mode) : nullptr);
    return 1;
}

int LuaGetBitmap(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    PushBitmapName(state, name != nullptr ? kv->GetBitmap(name) : nullptr);
    return 1;
}

// Answers 0 when there is no bitmap, so a script that divides by the width has to test it first.
int LuaGetBitmapWidth(lua_State *state) {
    KvBitmap *bitmap = LookUpBitmap(ResourceNameArgument(state, 1));
    lua_pushinteger(state, bitmap != nullptr ? bitmap->width : 0);
    return 1;
}

int LuaGetBitmapHeight(lua_State *state) {
    KvBitmap *bitmap = LookUpBitmap(ResourceNameArgument(state, 1));
    lua_pushinteger(state, bitmap != nullptr ? bitmap->height : 0);
    return 1;
}

// Has three outcomes: no value when the bitmap is not loaded, false when it is loaded but not yet
// on the GPU, and true when it is. The lookup never loads, so a script can poll this without
// starting a load by asking.
int LuaIsBitmapReady(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    KvBitmap *bitmap = name != nullptr ? kv->GetBitmapEx(name, KV_CACHE_LOOKUP_ONLY) : nullptr;
    if (bitmap == nullptr)
        return 0;
    lua_pushboolean(state, (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0);
    return 1;
}

int LuaReleaseBitmap(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    if (name == nullptr)
        return 0;
    // Lookup only, because kv->GetBitmap would load a missing bitmap just to release it. A release
    // without a loaded bitmap becomes a warning instead.
    KvBitmap *bitmap = kv->GetBitmapEx(name, KV_CACHE_LOOKUP_ONLY);
    if (bitmap != nullptr)
        kv->ReleaseBitmap(bitmap);
    else
        kv->Popup(KV_LOG_WARNING, "Lua KV_ReleaseBitmap ('%s') - bitmap isn't loaded at all.",
                  name);
    return 0;
}

int LuaSetBitmapFrame(lua_State *state) {
    KvBitmap *bitmap = LookUpBitmap(ResourceNameArgument(state, 1));
    if (bitmap != nullptr)
        kv->SetBitmapFrame(bitmap, IntegerArgument(state, 2));
    return 0;
}

int LuaGetNumBitmapFrames(lua_State *state) {
    KvBitmap *bitmap = LookUpBitmap(ResourceNameArgument(state, 1));
    lua_pushinteger(state, bitmap != nullptr ? bitmap->frame_count : 0);
    return 1;
}

// A new bitmap's pixels are kept on the script's account (script-keep.h), as far as the engine
// makes one of that size at all.
int LuaCreateBitmap(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    KvBitmap *bitmap = nullptr;
    int width = IntegerArgument(state, 2), height = IntegerArgument(state, 3);
    // Sizes the engine refuses (with its message) cost nothing here.
    size_t growth = width > 0 && height > 0 && KV_ImageSizeFits(width, height, KV_MAX_IMAGE_SIDE)
                        ? (size_t)width * (size_t)height * 4
                        : 0;
    // A name that is already loaded skips the account, so asking again for the same bitmap is not
    // charged twice. A new one is charged its name plus four bytes a pixel: 256 by 128 adds 131072
    // bytes. When the account refuses, the engine is not called and the script gets false. A size
    // the engine refuses has growth 0 and still goes to the engine, which reports it.
    if (name != nullptr && (kv->GetBitmapEx(name, KV_CACHE_LOOKUP_ONLY) != nullptr ||
                            ScriptKeepAdmitScript(ScriptKept::FOR_THE_RUN, strlen(name),
                                                  strlen(name) + growth))) {
        bool render_target = KV_StrEqualNoCase(lua_tostring(state, 4), "RENDER_TARGET");
        bitmap = kv->CreateBitmap(name, width, height, render_target);
    }
    lua_pushboolean(state, bitmap != nullptr);
    return 1;
}

// Goes through kv->GetBitmap, so it works on a bitmap that was not loaded before as well. The
// result is true whatever happened and tells a script nothing about success.
int LuaRefreshBitmap(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr) {
        KvBitmap *bitmap = kv->GetBitmap(name);
        if (bitmap != nullptr)
            kv->RefreshBitmap(bitmap);
    }
    lua_pushboolean(state, 1);
    return 1;
}

int LuaSetBitmapCacheMode(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    const char *word = lua_tostring(state, 2);
    // The words are matched in any letter case, and the longer spellings mean the same as the
    // short ones. An unknown word returns before the bitmap is looked up, so it neither loads
    // anything nor changes a mode. "DEFAULT" is not among the words here, unlike in KV_LoadBitmap.
    int mode;
    if (KV_StrEqualNoCase(word, "FULL_DATA"))
        mode = KV_CACHE_FULL_DATA;
    else if (KV_StrEqualNoCase(word, "HW_DATA") || KV_StrEqualNoCase(word, "HW_DATA_ONLY"))
        mode = KV_CACHE_HW_DATA;
    else if (KV_StrEqualNoCase(word, "SW_DATA") || KV_StrEqualNoCase(word, "SW_DATA_ONLY"))
        mode = KV_CACHE_SW_DATA;
    else if (KV_StrEqualNoCase(word, "NOTHING") || KV_StrEqualNoCase(word, "SOURCE_NAME_ONLY"))
        mode = KV_CACHE_NOTHING;
    else
        return 0;
    if (name == nullptr)
        return 0;
    KvBitmap *bitmap = kv->GetBitmap(name);
    if (bitmap != nullptr)
        kv->SetBitmapCacheMode(bitmap, (KvCacheMode)mode);
    return 0;
}

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------

int LuaGetFont(lua_State *state) {
    // The script gets no value back; the call is made for its effect on g_HeldResources. The text
    // functions below ask the same store by name, so a script may fetch a font early and use it
    // later by that name.
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr)
        g_HeldResources.Font(name);
    return 0;
}

int LuaGetFontHeight(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    KvFont *font = name != nullptr ? g_HeldResources.Font(name) : nullptr;
    lua_pushinteger(state, font != nullptr ? font->height : 0);
    return 1;
}

// Never gives null, because the result is the argument of a "%s", and a null pointer there is
// undefined behaviour in the printf family. A missing text is measured and drawn as an empty one.
const char *TextArgument(lua_State *state, int index) {
    const char *text = lua_tostring(state, index);
    return text != nullptr ? text : "";
}

// The text goes through "%s", so a per cent sign in it is drawn as it is.
int LuaDrawText(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    float width = 0.0f;
    if (name != nullptr)
        width = kv->DrawText(g_HeldResources.Font(name), NumberArgument(state, 2),
                             NumberArgument(state, 3), "%s", TextArgument(state, 4));
    // The engine's float width is handed to scripts as an integer. Without a font name nothing is
    // drawn and the result is 0.
    lua_pushinteger(state, KV_FloatToInt32(width));
    return 1;
}

int LuaGetTextWidth(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    float width = 0.0f;
    if (name != nullptr)
        width = kv->GetTextWidth(g_HeldResources.Font(name), "%s", TextArgument(state, 2));
    lua_pushinteger(state, KV_FloatToInt32(width));
    return 1;
}

// Follows the same path as KV_GetTextWidth. Text with line breaks or a per cent sign reaches the
// engine unchanged, since it is an argument and not the format.
int LuaGetTextHeight(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    float height = 0.0f;
    if (name != nullptr)
        height = kv->GetTextHeight(g_HeldResources.Font(name), "%s", TextArgument(state, 2));
    lua_pushinteger(state, KV_FloatToInt32(height));
    return 1;
}

int LuaSetTextAlign(lua_State *state) {
    // Each call sets the complete alignment: words from an earlier call are not kept, and a call
    // without an argument goes back to top left.
    kv->SetTextAlign(AlignmentFlags(lua_tostring(state, 1)));
    return 0;
}

int LuaSetTextboxWidth(lua_State *state) {
    // The width is read as an integer and only then made a float, so the engine is given a whole
    // number.
    kv->SetTextboxWidth((float)IntegerArgument(state, 1));
    return 0;
}

int LuaSetTextTransform(lua_State *state) {
    kv->SetTextTransform(NumberArgument(state, 1), NumberArgument(state, 2),
                         NumberArgument(state, 3));
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing state and drawing
// ---------------------------------------------------------------------------

int LuaSetColor(lua_State *state) {
    kv->SetColor(NumberArgument(state, 1), NumberArgument(state, 2), NumberArgument(state, 3));
    return 0;
}

int LuaSetAlpha(lua_State *state) {
    kv->SetAlpha(NumberArgument(state, 1));
    return 0;
}

int LuaSetBlend(lua_State *state) {
    // The word has to match exactly here, while KV_SetPixelFilter accepts any letter case:
    // "additive" selects normal blending, but "point" selects the point filter. Every other word
    // falls back to normal or linear.
    bool additive = KV_StrEqual(lua_tostring(state, 1), "ADDITIVE");
    kv->SetBlend(additive ? KV_BLEND_ADDITIVE : KV_BLEND_NORMAL);
    return 0;
}

int LuaSetPixelFilter(lua_State *state) {
    bool point = KV_StrEqualNoCase(lua_tostring(state, 1), "POINT");
    kv->SetPixelFilter(point ? KV_FILTER_POINT : KV_FILTER_LINEAR);
    return 0;
}

int LuaClearScreen(lua_State *state) {
    kv->ClearScreen(NumberArgument(state, 1), NumberArgument(state, 2), NumberArgument(state, 3));
    return 0;
}

int LuaDrawBitmap(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawBitmap");
    if (bitmap != nullptr)
        kv->DrawBitmap(bitmap, NumberArgument(state, 2), NumberArgument(state, 3));
    return 0;
}

int LuaDrawBitmapS(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawBitmapS");
    // No null test is needed before this call, as DrawBitmapScaled makes it itself; the mirrored
    // binding relies on its helper in the same way. Bindings that call kv directly have to test
    // first.
    DrawBitmapScaled(bitmap, NumberArgument(state, 2), NumberArgument(state, 3),
                     NumberArgument(state, 4));
    return 0;
}

int LuaDrawBitmapRS(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawBitmapRS");
    if (bitmap != nullptr)
        kv->DrawBitmapRS(bitmap, NumberArgument(state, 2), NumberArgument(state, 3),
                         NumberArgument(state, 4), NumberArgument(state, 5));
    return 0;
}

int LuaDrawBitmapMirroredRS(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawBitmapMirroredRS");
    DrawBitmapMirroredRS(bitmap, NumberArgument(state, 2), NumberArgument(state, 3),
                         NumberArgument(state, 4), NumberArgument(state, 5));
    return 0;
}

int LuaDrawSubBitmap(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawSubBitmap");
    if (bitmap != nullptr)
        kv->DrawSubBitmap(bitmap, NumberArgument(state, 2), NumberArgument(state, 3),
                          NumberArgument(state, 4), NumberArgument(state, 5),
                          NumberArgument(state, 6), NumberArgument(state, 7));
    return 0;
}

// The point names the edge or the centre the words ask for instead of the top-left corner.
int LuaDrawBitmapAligned(lua_State *state) {
    KvBitmap *bitmap = GetBitmapForDrawing(ResourceNameArgument(state, 1), "KV_DrawBitmapAligned");
    if (bitmap == nullptr)
        return 0;
    float x = NumberArgument(state, 2);
    float y = NumberArgument(state, 3);
    int flags = AlignmentFlags(lua_tostring(state, 4));
    // The shifts are independent and start from the top-left corner. A 64 by 32 bitmap at (100,
    // 50) with "RIGHT BOTTOM" is drawn at (36, 18).
    if (flags & KV_ALIGN_BOTTOM)
        y -= (float)bitmap->height;
    // Halving in integers keeps a whole-number position whole: a height of 33 moves y by 16, not
    // 16.5, so the bitmap stays on the pixel grid.
    if (flags & KV_ALIGN_VCENTER)
        y -= (float)(bitmap->height / 2);
    if (flags & KV_ALIGN_RIGHT)
        x -= (float)bitmap->width;
    if (flags & KV_ALIGN_HCENTER)
        x -= (float)(bitmap->width / 2);
    kv->DrawBitmap(bitmap, x, y);
    return 0;
}

int LuaDrawRect(lua_State *state) {
    kv->DrawRect(NumberArgument(state, 1), NumberArgument(state, 2), NumberArgument(state, 3),
                 NumberArgument(state, 4));
    return 0;
}

int LuaDrawLine(lua_State *state) {
    kv->DrawLine(NumberArgument(state, 1), NumberArgument(state, 2), NumberArgument(state, 3),
                 NumberArgument(state, 4));
    return 0;
}

// ---------------------------------------------------------------------------
// Transforms and scissor rectangles
// ---------------------------------------------------------------------------

int LuaPushTransformTranslation(lua_State *state) {
    // Every push made by these three functions stays in force until a KV_PopTransform. Nothing in
    // the bindings balances them, so a script has to pop as often as it pushes, also on its early
    // returns.
    Matrix4 matrix = Matrix4::Translation3(NumberArgument(state, 1), NumberArgument(state, 2),
                                           NumberArgument(state, 3));
    kv->PushTransform(&matrix);
    return 0;
}

int LuaPushTransformRotation(lua_State *state) {
    Matrix4 matrix = Matrix4::RotationZ(NumberArgument(state, 1));
    kv->PushTransform(&matrix);
    return 0;
}

int LuaPushTransformScale(lua_State *state) {
    Matrix4 matrix = Matrix4::Scale(NumberArgument(state, 1), NumberArgument(state, 2));
    kv->PushTransform(&matrix);
    return 0;
}

// Takes no argument and removes whichever transform was pushed last, whether it was a translation,
// a rotation or a scale.
int LuaPopTransform(lua_State *) {
    kv->PopTransform();
    return 0;
}

int LuaPushScissorRectangle(lua_State *state) {
    // The rectangle is given in integers, unlike the drawing calls, and needs its own
    // KV_PopScissorRectangle; KV_PopTransform does not remove it.
    kv->PushScissorRectangle(IntegerArgument(state, 1), IntegerArgument(state, 2),
                             IntegerArgument(state, 3), IntegerArgument(state, 4));
    return 0;
}

int LuaPopScissorRectangle(lua_State *) {
    kv->PopScissorRectangle();
    return 0;
}

// ---------------------------------------------------------------------------
// Key states
// ---------------------------------------------------------------------------

int LuaGetKeyState(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    // Scripts use key names, which KeyNameToCode turns into the engine's codes on each call.
    // Without a name the answer is 0, the same as a key whose state is 0.
    lua_pushinteger(state, name != nullptr ? kv->GetKeyState(KeyNameToCode(name)) : 0);
    return 1;
}

int LuaGetKeyStateFloat(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    lua_pushnumber(state, name != nullptr ? kv->GetKeyStateFloat(KeyNameToCode(name)) : 0.0f);
    return 1;
}

int LuaSetKeyState(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    // Writing needs a name: a call without one changes no key, where the reading functions above
    // still answer with 0.
    if (name != nullptr)
        kv->SetKeyState(KeyNameToCode(name), IntegerArgument(state, 2));
    return 0;
}

int LuaSetKeyStateFloat(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    if (name != nullptr)
        kv->SetKeyStateFloat(KeyNameToCode(name), NumberArgument(state, 2));
    return 0;
}

// ---------------------------------------------------------------------------
// Sounds, channels and music
// ---------------------------------------------------------------------------

int LuaGetSound(lua_State *state) {
    // Like KV_GetFont, this is called for its effect on g_HeldResources and returns nothing.
    // KV_LoadSound below goes to the engine directly and leaves that store out.
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr)
        g_HeldResources.Sound(name);
    return 0;
}

int LuaLoadSound(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    if (name != nullptr)
        kv->LoadSound(name);
    return 0;
}

int LuaReleaseSound(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    // Lookup only, so that releasing does not load a sound first. A sound that is not loaded is
    // passed over silently, where KV_ReleaseBitmap warns.
    KvSound *sound = name != nullptr ? kv->GetSoundEx(name, KV_CACHE_LOOKUP_ONLY) : nullptr;
    if (sound != nullptr)
        kv->ReleaseSound(sound);
    return 0;
}

// Returns the helper's count unchanged, since the helper pushes the results itself; nothing may be
// pushed around this call without correcting the count.
int LuaPlaySound(lua_State *state) { return PushPlayedNamedSound(state, false); }

int LuaStopChannel(lua_State *state) {
    kv->StopChannel(IntegerArgument(state, 1));
    return 0;
}

int LuaSetChannelPaused(lua_State *state) {
    kv->SetChannelPaused(IntegerArgument(state, 1), FlagArgument(state, 2));
    return 0;
}

int LuaSetChannelLooping(lua_State *state) {
    kv->SetChannelLooping(IntegerArgument(state, 1), FlagArgument(state, 2));
    return 0;
}

int LuaSetChannelFrequency(lua_State *state) {
    kv->SetChannelFrequency(IntegerArgument(state, 1), NumberArgument(state, 2));
    return 0;
}

int LuaSlideChannelVolume(lua_State *state) {
    kv->SlideChannelVolume(IntegerArgument(state, 1), NumberArgument(state, 2),
                           NumberArgument(state, 3));
    return 0;
}

int LuaSetSoundParm(lua_State *state) {
    const char *name = ResourceNameArgument(state, 1);
    // "MaxInstances" is the only parameter known here, in any letter case. The test comes before
    // the sound is fetched, so another word does not touch g_HeldResources.
    if (name == nullptr || !KV_StrEqualNoCase(lua_tostring(state, 2), "MaxInstances"))
        return 0;
    KvSound *sound = g_HeldResources.Sound(name);
    // Written straight into the sound's shared record, so the limit applies to everyone who plays
    // this sound, not only to the calling script.
    if (sound != nullptr)
        sound->max_instances = IntegerArgument(state, 3);
    return 0;
}

int LuaAllowMusic(lua_State *state) {
    g_AudioManager.AllowMusic(FlagArgument(state, 1));
    return 0;
}

int LuaSlideMusicVolume(lua_State *state) {
    // The script's volume is a share of the music volume held by the audio manager, not an
    // absolute level: 0.5 with a music volume of 0.8 slides to 0.4. The product is taken once, at
    // the time of the call.
    kv->SlideMusicVolume(NumberArgument(state, 1) * g_AudioManager.GetMusicVolume(),
                         NumberArgument(state, 2));
    return 0;
}

// ---------------------------------------------------------------------------
// Clock, popups, extensions, files and the overscan zoom
// ---------------------------------------------------------------------------

int LuaGetTime(lua_State *state) {
    lua_pushinteger(state, kv->GetTime());
    return 1;
}

// The extensions a script may call: questions, the platform's player-facing services and the
// developer reports. Everything else stays with the engine and the platform, above all the keys
// that re-point core state for the rest of the run ("SwitchUserDataPath" and
// "SwitchProgramBasePath" move user://, after which a script would reach any host folder), and
// keys no one has asked to give scripts.
const char *const kScriptExtensions[] = {
    // Questions about the program, the platform and the date.
    "ProgramInfo", "PlatformInfo", "GetProductValue", "GetDate", "GetTimeStamp", "GetLanguage",
    "Renderer", "GetOverlayZoom",
    // The overscan zoom of the display.
    "SetOverlayZoom",
    // Services of the platform the player sees (the platform opens only web and mail links).
    "OpenURL", "IPHONE_OpenURL", "ComposeMail", "GameCenter", "GameAlert", "GameCustomDialogSend",
    "Facebook_IsAvailable", "Twitter_IsAvailable", "_SinaWeibo_IsAvailable", "Facebook_Post",
    "Twitter_Post", "_SinaWeibo_Post", "LogEvent", "UI",
    // Developer reports.
    "RefreshMemUsageEstimates", "ListResourceUsage"};

// The name must match a list entry exactly, letter case included, so "openurl" is refused. The
// caller has to rule out null first, because strcmp does not accept it.
bool ScriptMayCallExtension(const char *name) {
    for (const char *allowed : kScriptExtensions) {
        if (strcmp(name, allowed) == 0)
            return true;
    }
    return false;
}

// Checks run from cheap to final: a name must be there, the parameter must fit, and the name must
// be listed. Only then is the engine called. A refusal gives the script no value; only an unlisted
// name is also logged.
int LuaCallExtension(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    size_t length = 0;
    const char *parameter = lua_tolstring(state, 2, &length);
    if (parameter == nullptr)
        parameter = "";
    // A parameter that does not fit is refused whole instead of being cut short. The longest one
    // accepted has 1022 bytes, which takes 1023 of the 1024 with its closing zero.
    if (name == nullptr || length >= (size_t)kExtensionParameterSize - 1)
        return 0;
    if (!ScriptMayCallExtension(name)) {
        kv->Log(KV_LOG_WARNING, "KV_CallExtension: scripts may not call the extension '%s'.\n",
                name);
        return 0;
    }
    // The engine gets a writable copy because Lua owns the text behind parameter, and strings in
    // Lua must not be changed in place.
    char buffer[kExtensionParameterSize];
    memcpy(buffer, parameter, length);
    buffer[length] = 0;
    const char *answer = kv->CallExtension(name, buffer);
    if (answer == nullptr)
        return 0;
    // lua_pushstring copies the answer while buffer still exists, so an answer that points into
    // buffer remains valid for the script.
    lua_pushstring(state, answer);
    return 1;
}

int LuaPopup(lua_State *state) {
    const char *text = lua_tostring(state, 1);
    // The script's text is an argument of "%s" and not the format itself; a per cent sign in it
    // would otherwise be read as a conversion.
    if (text != nullptr)
        kv->Popup(KV_LOG_INFO, "%s", text);
    return 0;
}

// A number, not a flag: 0 counts as true in a Lua condition, as scripts have always had it.
int LuaFileExists(lua_State *state) {
    const char *name = lua_tostring(state, 1);
    lua_pushinteger(state, name != nullptr && KVFS_FileExists(name) ? 1 : 0);
    return 1;
}

int LuaGetOverscan(lua_State *state) {
    // Calls the engine directly, without the list that KV_CallExtension checks. With no answer the
    // script gets 1.
    const char *answer = kv->CallExtension("GetOverlayZoom", "");
    lua_pushnumber(state, answer != nullptr ? KV_StrToFloat(answer, 1.0f) : 1.0f);
    return 1;
}

int LuaSetOverscan(lua_State *state) {
    char zoom[64];
    // "%g" keeps six significant digits, which hides the rounding of a float: 0.9 is stored as
    // about 0.89999998 and is sent as "0.9".
    snprintf(zoom, sizeof(zoom), "%g", (double)NumberArgument(state, 1));
    kv->CallExtension("SetOverlayZoom", zoom);
    return 0;
}

// The table ties each Lua name to its function; a new binding needs a row here to become visible
// to scripts. It has no closing null row, as luaL_register would require, because the loop below
// knows its length. Each name may appear once: AddLuaFunction keeps the first entry and reports a
// second.
const luaL_Reg kEngineFunctions[] = {
    {"KV_LoadBitmap", LuaLoadBitmap},
    {"KV_GetBitmap", LuaGetBitmap},
    {"KV_GetBitmapWidth", LuaGetBitmapWidth},
    {"KV_GetBitmapHeight", LuaGetBitmapHeight},
    {"KV_IsBitmapReady", LuaIsBitmapReady},
    {"KV_ReleaseBitmap", LuaReleaseBitmap},
    {"KV_SetBitmapFrame", LuaSetBitmapFrame},
    {"KV_GetNumBitmapFrames", LuaGetNumBitmapFrames},
    {"KV_CreateBitmap", LuaCreateBitmap},
    {"KV_RefreshBitmap", LuaRefreshBitmap},
    {"KV_SetBitmapCacheMode", LuaSetBitmapCacheMode},
    {"KV_GetFont", LuaGetFont},
    {"KV_GetFontHeight", LuaGetFontHeight},
    {"KV_DrawText", LuaDrawText},
    {"KV_GetTextWidth", LuaGetTextWidth},
    {"KV_GetTextHeight", LuaGetTextHeight},
    {"KV_SetTextAlign", LuaSetTextAlign},
    {"KV_SetTextboxWidth", LuaSetTextboxWidth},
    {"KV_SetTextTransform", LuaSetTextTransform},
    {"KV_SetColor", LuaSetColor},
    {"KV_SetAlpha", LuaSetAlpha},
    {"KV_SetBlend", LuaSetBlend},
    {"KV_SetPixelFilter", LuaSetPixelFilter},
    {"KV_ClearScreen", LuaClearScreen},
    {"KV_DrawBitmap", LuaDrawBitmap},
    {"KV_DrawBitmapS", LuaDrawBitmapS},
    {"KV_DrawBitmapRS", LuaDrawBitmapRS},
    {"KV_DrawBitmapMirroredRS", LuaDrawBitmapMirroredRS},
    {"KV_DrawSubBitmap", LuaDrawSubBitmap},
    {"KV_DrawBitmapAligned", LuaDrawBitmapAligned},
    {"KV_DrawRect", LuaDrawRect},
    {"KV_DrawLine", LuaDrawLine},
    {"KV_PushTransformTranslation", LuaPushTransformTranslation},
    {"KV_PushTransformRotation", LuaPushTransformRotation},
    {"KV_PushTransformScale", LuaPushTransformScale},
    {"KV_PopTransform", LuaPopTransform},
    {"KV_PushScissorRectangle", LuaPushScissorRectangle},
    {"KV_PopScissorRectangle", LuaPopScissorRectangle},
    {"KV_GetKeyState", LuaGetKeyState},
    {"KV_GetKeyStateFloat", LuaGetKeyStateFloat},
    {"KV_SetKeyState", LuaSetKeyState},
    {"KV_SetKeyStateFloat", LuaSetKeyStateFloat},
    {"KV_GetSound", LuaGetSound},
    {"KV_LoadSound", LuaLoadSound},
    {"KV_ReleaseSound", LuaReleaseSound},
    {"KV_PlaySound", LuaPlaySound},
    {"KV_StopChannel", LuaStopChannel},
    {"KV_SetChannelPaused", LuaSetChannelPaused},
    {"KV_SetChannelLooping", LuaSetChannelLooping},
    {"KV_SetChannelFrequency", LuaSetChannelFrequency},
    {"KV_SlideChannelVolume", LuaSlideChannelVolume},
    {"KV_SetSoundParm", LuaSetSoundParm},
    {"KV_AllowMusic", LuaAllowMusic},
    {"KV_SlideMusicVolume", LuaSlideMusicVolume},
    {"KV_GetTime", LuaGetTime},
    {"KV_CallExtension", LuaCallExtension},
    {"KV_Popup", LuaPopup},
    {"KV_FileExists", LuaFileExists},
    {"GetOverscan", LuaGetOverscan},
    {"SetOverscan", LuaSetOverscan},
};

} // namespace

// LuaManager::Initialize calls this before it creates the main state. The functions are then only
// recorded, and CreateLuaState installs the whole record into each new state. AddLuaFunction
// copies the name and also offers it as a console command.
void LuaManager::RegisterEngineFunctions() {
    for (const luaL_Reg &function : kEngineFunctions)
        AddLuaFunction(function.name, function.func);
}
