#include "prompt-view.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "core-state.h"
#include "display.h"
#include "draw-batcher.h"
#include "draw.h"
#include "file-system.h"
#include "font.h"
#include "korva-interface.h"
#include "platform-state.h"
#include "rend-imp.h"
#include "text-layout.h"

namespace {

const char kValueKey[] = "EditValue";
const char kOpenKey[] = "OpenFileDialog";
const char kSaveKey[] = "SaveFileDialog";
const char kPromptFont[] = "core/console.mft";

// The list shows this many names at most, around the chosen one.
const int kListRows = 8;
const float kPad = 12.0f;
const float kGap = 6.0f;

struct Colour {
    float r, g, b;
};
const Colour kBox = {0.10f, 0.13f, 0.20f};
const Colour kField = {0.02f, 0.03f, 0.06f};
const Colour kTitle = {1.0f, 0.85f, 0.40f};
const Colour kText = {1.0f, 1.0f, 1.0f};
const Colour kRefusal = {1.0f, 0.45f, 0.35f};
const Colour kName = {0.80f, 0.86f, 1.0f};
const Colour kChosen = {0.25f, 0.35f, 0.60f};
const Colour kHint = {0.60f, 0.65f, 0.75f};

// The answer of the last prompt, valid until the next.
std::string answer;

// The game's picture the surface keeps for the prompts, and the frame it was kept in: a prompt
// that follows another in the same frame (the question after a file name) is drawn over the
// game's picture, not over the prompt before it, whose box would show around its own.
uint64_t kept_in_tick = 0;

void Use(const Colour &colour, float alpha) {
    kv->SetColor(colour.r, colour.g, colour.b);
    kv->SetAlpha(alpha);
}

KvFont *PromptFont() {
    KvFont *font = kv->GetFont(kPromptFont);
    for (int i = 0; (!font || font->height <= 0) && i < KVI_GetFontSlotCount(); ++i) {
        KvFont *slot = KVI_GetFontSlot(i);
        if (slot && slot->height > 0)
            font = slot;
    }
    return font;
}

// A UTF-8 text as the font draws it: its bytes for a UTF-8 font, Latin-1 for the others
// (characters beyond it as '?'); bars doubled, as the text markup reads one bar as a tag.
std::string ForFont(const KvFont *font, const std::string &utf8) {
    std::string text;
    for (size_t at = 0; at < utf8.size();) {
        unsigned char lead = (unsigned char)utf8[at];
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        length = std::min(length, utf8.size() - at);
        if (lead == '|') {
            text += "||";
        } else if (font->utf8 || length == 1) {
            text.append(utf8, at, length);
        } else {
            uint32_t code =
                length == 2 ? (uint32_t)(lead & 0x1F) << 6 | (utf8[at + 1] & 0x3F) : 256;
            text += code < 256 ? (char)code : '?';
        }
        at += length;
    }
    return text;
}

float Width(KvFont *font, const std::string &utf8) {
    return kv->GetTextWidth(font, "%s", ForFont(font, utf8).c_str());
}

void Write(KvFont *font, float x, float y, const std::string &utf8, const Colour &colour) {
    Use(colour, 1.0f);
    kv->DrawText(font, x, y, "%s", ForFont(font, utf8).c_str());
}

// The end of the text that fits the width, whole characters.
std::string TailThatFits(KvFont *font, const std::string &text, float width) {
    size_t start = 0;
    while (start < text.size() && Width(font, text.substr(start)) > width) {
        ++start;
        while (start < text.size() && ((unsigned char)text[start] & 0xC0) == 0x80)
            ++start;
    }
    return text.substr(start);
}

void DrawPrompt(const TextPrompt &prompt, KvFont *font, float screen_width, float screen_height) {
    const float line = font && font->height > 0 ? (float)font->height : 16.0f;
    const bool listing = prompt.Kind() != PromptKind::VALUE;
    const int rows = listing ? std::min(kListRows, (int)prompt.Shown().size()) : 0;
    const float width = std::min(screen_width - 40.0f, 760.0f);
    const float inner = width - 2.0f * kPad;
    // Why a name was refused, whole, in as many lines as it takes.
    std::vector<std::string> message(1);
    if (font && !prompt.Message().empty())
        message = PromptWrap(prompt.Message(), inner,
                             [font](const std::string &text) { return Width(font, text); });
    float height = kPad + line + kGap + (line + 8.0f) + kGap + message.size() * line + kGap +
                   line + kPad;
    if (rows > 0)
        height += rows * line + kGap;
    const float x = (float)(int)((screen_width - width) / 2.0f);
    const float top = (float)(int)((screen_height - height) / 3.0f);

    Use({0.0f, 0.0f, 0.0f}, 0.6f);
    kv->DrawRect(0.0f, 0.0f, screen_width, screen_height);
    Use(kBox, 0.96f);
    kv->DrawRect(x, top, width, height);
    Use(kText, 1.0f);
    kv->DrawLine(x, top, x + width, top);
    kv->DrawLine(x + width, top, x + width, top + height);
    kv->DrawLine(x + width, top + height, x, top + height);
    kv->DrawLine(x, top + height, x, top);
    if (!font)
        return;

    float y = top + kPad;
    Write(font, x + kPad, y, TailThatFits(font, prompt.Title(), inner), kTitle);
    y += line + kGap;

    Use(kField, 1.0f);
    kv->DrawRect(x + kPad, y, inner, line + 8.0f);
    std::string shown = TailThatFits(font, prompt.Text(), inner - 12.0f);
    Write(font, x + kPad + 4.0f, y + 4.0f, shown, kText);
    Use(kText, 1.0f);
    kv->DrawRect(x + kPad + 5.0f + Width(font, shown), y + 4.0f, 2.0f, line);
    y += line + 8.0f + kGap;

    for (const std::string &text : message) {
        Write(font, x + kPad, y, text, kRefusal);
        y += line;
    }
    y += kGap;

    if (rows > 0) {
        const std::vector<std::string> &names = prompt.Shown();
        int first =
            std::max(0, std::min(prompt.Chosen() - kListRows / 2, (int)names.size() - rows));
        for (int i = first; i < first + rows; ++i) {
            if (i == prompt.Chosen()) {
                Use(kChosen, 1.0f);
                kv->DrawRect(x + kPad, y, inner, line);
            }
            Write(font, x + kPad + 4.0f, y, TailThatFits(font, names[(size_t)i], inner - 8.0f),
                  kName);
            y += line;
        }
        y += kGap;
    }
    Write(font, x + kPad, y,
          listing ? "Enter: take the name   Up, Down: choose a listed file   Escape: cancel"
                  : "Enter: take the value   Escape: cancel",
          kHint);
}

// The parameter's first text, which names the kind of file ("World definitions"); the texts
// after it (the patterns) are not read: callers may pass a single text.
std::string FileKindOf(const char *parameter) {
    if (!parameter || !parameter[0])
        return "";
    return std::string(" (") + PromptTextAsUtf8(parameter) + ")";
}

bool DataFileExists(const std::string &name) { return KVFS_FileExists(PromptDataPath(name).c_str()); }

} // namespace

bool LinuxIsPromptKey(const char *key) {
    if (!key)
        return false;
    return !strcmp(key, kOpenKey) || !strcmp(key, kSaveKey) ||
           !strncmp(key, kValueKey, sizeof(kValueKey) - 1);
}

std::vector<std::string> LinuxListDataFiles() {
    std::set<std::string> names;
    KvFileList list = {nullptr, 0};
    if (kv && kv->FindFiles && kv->FindFiles(&list, "", "*.*", true)) {
        for (int i = 0; i < list.count; ++i)
            if (!KV_IsSaveTempName(list.names[i]))
                names.insert(list.names[i]);
        kv->FreeFileList(&list);
    }
    char native[KVFS_MAX_PATH + 1];
    std::string folder = std::string("res://") + PROMPT_DATA_FOLDER;
    if (KVFS_MakeNativePath(folder.c_str(), native, (int)sizeof(native))) {
        namespace fs = std::filesystem;
        std::error_code error;
        for (fs::recursive_directory_iterator it(native, error), end; !error && it != end;
             it.increment(error)) {
            // A save in progress, or one that ended before its rename, is no file to open.
            if (it->is_regular_file(error) && !KV_IsSaveTempName(it->path().c_str()))
                names.insert(it->path().lexically_relative(native).generic_string());
        }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

WindowPromptScreen::WindowPromptScreen(FrameSurface *surface) : surface_(surface) {
    kv_draw_batcher.Flush();
    const uint64_t tick = LinuxCurrentTickNumber();
    if (tick != 0 && kept_in_tick == tick)
        return;
    kept_in_tick = surface_->KeepShownPicture() ? tick : 0;
}

// The picture stays kept for a prompt that may follow in this frame; the next frame's prompt
// keeps a new one in the same place, and the window lets it go when it closes.
WindowPromptScreen::~WindowPromptScreen() {}

void WindowPromptScreen::Show(const TextPrompt &prompt) {
    // The frame's drawing state, put back afterwards: the prompt draws on the screen,
    // untransformed.
    kv_draw_batcher.Flush();
    KvDrawState *state = KVI_GetDrawState();
    const float r = state->r, g = state->g, b = state->b, a = state->a;
    const float depth = state->depth;
    const int32_t blend = kv_draw_batcher.GetBlend();
    const int32_t filter = kv_draw_batcher.GetPixelFilter();
    const int32_t scissor_top = state->scissor_top;
    const KvTextState text = *KVI_GetTextState();

    kv->PushRenderTarget(nullptr);
    kv->PushTransform(nullptr);
    kv->PushVertexCallback(nullptr, 0);
    kv->ClearScissorRectangle();
    // The depth at which the projection maps pixels one to one.
    kv->SetDepth(state->middle_plane);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextboxWidth(0.0f);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    surface_->RestoreShownPicture();
    const KvVideoParams *screen = KVI_GetCurrentParams();
    DrawPrompt(prompt, PromptFont(), (float)screen->width, (float)screen->height);
    kv_draw_batcher.Flush();
    // The renderer draws what it has gathered at a frame's end; the prompt's picture is shown as
    // one.
    if (kv_state.rend_imp)
        kv_state.rend_imp->EndFrame();
    surface_->Present();

    kv->PopVertexCallback();
    kv->PopTransform();
    kv->PopRenderTarget();
    if (scissor_top >= 0) {
        const ScissorRect &box = state->scissors[scissor_top];
        kv->SetScissorRectangle(box.left, box.top, box.right - box.left, box.bottom - box.top);
    }
    kv->SetDepth(depth);
    kv->SetColor(r, g, b);
    kv->SetAlpha(a);
    if (blend >= KV_BLEND_NORMAL && blend < DrawBatcher::FORCE_STATE)
        kv->SetBlend((KvBlendMode)blend);
    if (filter == KV_FILTER_POINT || filter == KV_FILTER_LINEAR)
        kv->SetPixelFilter((KvPixelFilter)filter);
    *KVI_GetTextState() = text;
}

void WindowPromptScreen::WaitFor(TimePoint deadline) {
    surface_->UnlockContext();
    surface_->IdleUntil(deadline);
    surface_->LockContext();
}

void WindowPromptScreen::Wake() { surface_->WakeIdle(); }

const char *LinuxPromptExtension(const char *key, const char *parameter) {
    if (!LinuxIsPromptKey(key))
        return nullptr;
    FrameSurface *surface = LinuxCurrentTickSurface();
    if (!surface && LinuxGetPlatformState()->controller) {
        // The window's frame is on another thread: a prompt here would never be seen.
        if (kv)
            kv->Log(KV_LOG_WARNING,
                    "LinuxPromptExtension: '%s' asked outside the frame; no prompt, no answer.",
                    key);
        return nullptr;
    }
    PromptKind kind = !strcmp(key, kOpenKey)   ? PromptKind::OPEN_FILE
                      : !strcmp(key, kSaveKey) ? PromptKind::SAVE_FILE
                                               : PromptKind::VALUE;
    std::string title;
    std::string current;
    std::vector<std::string> names;
    if (kind == PromptKind::VALUE) {
        // "EditValue: Tags" asks for the tags.
        const char *what = key + sizeof(kValueKey) - 1;
        while (*what == ':' || *what == ' ')
            ++what;
        title = PromptTextAsUtf8(what[0] ? what : "Value");
        current = parameter ? parameter : "";
    } else {
        title = std::string(kind == PromptKind::OPEN_FILE ? "Open a file of the data folder"
                                                          : "Save as a file in the data folder") +
                FileKindOf(parameter);
        names = LinuxListDataFiles();
    }
    TextPrompt prompt(kind, title, current, names, DataFileExists);
    bool answered;
    if (surface) {
        WindowPromptScreen screen(surface);
        answered = LinuxRunPrompt(&prompt, &screen);
    } else {
        answered = LinuxRunPrompt(&prompt, nullptr);
    }
    if (!answered)
        return nullptr;
    answer = prompt.Answer();
    return answer.c_str();
}
