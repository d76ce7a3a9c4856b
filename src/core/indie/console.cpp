#include "console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core-state.h"
#include "korva-math.h"
#include "korva-string.h"

namespace {

const char *const kConsoleFontName = "core/console.mft";
const int kHighlightSize = 512;
// A history line: its number, time and thread drawn a little smaller, from these columns, then its
// text this far right of the thread.
const float kPrefixScale = 0.9f;
const float kNumberColumn = 10.0f, kTimeColumn = 60.0f, kThreadColumn = 110.0f;
const float kTextGap = 10.0f;

const KvConsoleFontAccess *font_access = nullptr;

int LineLength(const KvConsole *console) { return (int)strlen(console->input_line); }

bool ControlHeld() { return kv && kv->GetKeyState && kv->GetKeyState(KV_CONSOLE_KEY_CONTROL) != 0; }

// Inserts at the cursor while the line has room for the "\n" that return adds.
bool InsertChar(KvConsole *console, char c) {
    int length = LineLength(console);
    if (length >= KV_CONSOLE_LINE_MAX)
        return false;
    if (console->cursor < 0)
        console->cursor = 0;
    if (console->cursor > length)
        console->cursor = length;
    memmove(console->input_line + console->cursor + 1, console->input_line + console->cursor,
            (size_t)(length - console->cursor + 1));
    console->input_line[console->cursor] = c;
    console->cursor++;
    return true;
}

void DeleteBeforeCursor(KvConsole *console) {
    int length = LineLength(console);
    if (console->cursor > length)
        console->cursor = length;
    if (console->cursor <= 0)
        return;
    memmove(console->input_line + console->cursor - 1, console->input_line + console->cursor,
            (size_t)(length - console->cursor + 1));
    console->cursor--;
}

// The typed line reaches the program as the dispatch delivers a console command: straight to
// OnEvent once the core's initialisation has completed.
void DispatchCommand(const char *line) {
    KvProgram *program = KVI_GetProgram();
    if (!program || !program->OnEvent || !kv_state.initialized)
        return;
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = KV_EVENT_CONSOLE_COMMAND;
    event.command = line;
    program->OnEvent(event);
}

void SubmitLine(KvConsole *console) {
    char recorded[KV_CONSOLE_LINE_SIZE];
    FormatInto(recorded, sizeof(recorded), "%s\n", console->input_line);
    KVI_LockLog();
    KVI_LogText(console, KV_LOG_INFO, recorded);
    KVI_UnlockLog();

    // The unfinished line stored when browsing began is not a typed line.
    if (console->browsing && console->input_history.Count() > 0) {
        KV_Free(console->input_history.Last());
        console->input_history.RemoveLast();
    }
    console->browsing = 0;
    console->input_history.Add(KV_StrDup(console->input_line));
    console->history_index = console->input_history.Count();

    DispatchCommand(console->input_line);
    console->input_line[0] = 0;
    console->cursor = 0;
}

void ShowHistoryEntry(KvConsole *console, int index) {
    if (index < 0 || index >= console->input_history.Count())
        return;
    KVI_SetConsoleLine(console, console->input_history[index]);
}

void BrowseUp(KvConsole *console) {
    DynArray<char *> &history = console->input_history;
    if (!console->browsing) {
        history.Add(KV_StrDup(console->input_line));
        console->browsing = 1;
        if (console->history_index > 0)
            console->history_index--;
    }
    ShowHistoryEntry(console, console->history_index);
    if (console->history_index > 0)
        console->history_index = (console->history_index - 1) % history.Count();
}

void BrowseDown(KvConsole *console) {
    DynArray<char *> &history = console->input_history;
    if (console->history_index < 0 || console->history_index >= history.Count())
        return;
    ShowHistoryEntry(console, console->history_index);
    console->history_index = (console->history_index + 1) % history.Count();
}

void Paste(KvConsole *console) {
    if (!kv || !kv->CallExtension)
        return;
    const char *text = kv->CallExtension("Clipboard_GetText", nullptr);
    if (!text)
        return;
    // Pasted text is taken as it comes, up to the room the line has.
    for (const char *c = text; *c; c++) {
        if (!InsertChar(console, *c))
            break;
    }
}

void CopyHistory(KvConsole *console) {
    if (!kv || !kv->CallExtension)
        return;
    KVI_LockLog();
    OwnedString joined("");
    for (int i = 0; i < console->history.Count(); i++)
        joined.Append(console->history[i].text);
    KVI_UnlockLog();
    // Outside PRINT: the extension may log.
    kv->CallExtension("Clipboard_SetText", joined.Get());
}

void HandleKeyDown(KvConsole *console, int32_t key) {
    bool control = ControlHeld();
    if (!control)
        console->paste_armed = 1;
    switch (key) {
    case KV_CONSOLE_KEY_HOME:
        console->cursor = 0;
        break;
    case KV_CONSOLE_KEY_END:
        console->cursor = LineLength(console);
        break;
    case KV_CONSOLE_KEY_LEFT:
        if (console->cursor > 0)
            console->cursor--;
        break;
    case KV_CONSOLE_KEY_RIGHT:
        if (console->cursor < LineLength(console))
            console->cursor++;
        break;
    case KV_CONSOLE_KEY_PAGEUP:
        console->scroll += 4;
        break;
    case KV_CONSOLE_KEY_PAGEDOWN:
        console->scroll -= 4;
        break;
    case KV_CONSOLE_KEY_TAB:
        if (console->toggle_key != '\t')
            KVI_SetConsoleLine(console, KVI_FindConsoleCommand(console, console->input_line));
        break;
    case KV_CONSOLE_KEY_UP:
        if (console->input_history.Count() > 0)
            BrowseUp(console);
        break;
    case KV_CONSOLE_KEY_DOWN:
        if (console->input_history.Count() > 0)
            BrowseDown(console);
        break;
    default:
        break;
    }
    if (!control)
        return;
    if (key == KV_CONSOLE_KEY_V && console->paste_armed) {
        console->paste_armed = 0;
        Paste(console);
    } else if (key == KV_CONSOLE_KEY_C) {
        CopyHistory(console);
    }
}

void HandleChar(KvConsole *console, int8_t c) {
    // 8 from keyboards that send backspace, 127 from those that send delete for the same key.
    if (c == 8 || c == 127) {
        DeleteBeforeCursor(console);
    } else if (c == 13) {
        SubmitLine(console);
    } else if (c >= 32) {
        InsertChar(console, (char)c);
    }
}

bool StartsWithNoCase(const char *text, const char *prefix) {
    for (; *prefix; prefix++, text++) {
        if (*text == 0)
            return false;
        if (KV_ToLowerAscii(*text) != KV_ToLowerAscii(*prefix))
            return false;
    }
    return true;
}

struct FontMetrics {
    const char *name = nullptr;
    int32_t height = 0;
    int32_t line_spacing = 0;
};

FontMetrics DescribeFont(KvFont *font) {
    FontMetrics metrics;
    if (font && font_access && font_access->Describe)
        font_access->Describe(font, &metrics.name, &metrics.height, &metrics.line_spacing);
    return metrics;
}

bool CanDraw() {
    return kv && kv->GetFont && kv->DrawText && kv->GetTextWidth && kv->SetTextAlign &&
           kv->SetTextboxWidth && kv->SetTextTransform && kv->DrawRect && kv->SetColor &&
           kv->SetAlpha && kv->SetBlend && font_access && font_access->Describe;
}

int KeyState(int key) { return kv->GetKeyState ? kv->GetKeyState(key) : 0; }

bool Shown(const KvLogLine &line, const char *filter) {
    return !filter || KV_StrContains(line.text, filter);
}

// A history line as it is drawn, copied out of the history so that drawing runs without PRINT:
// text drawing can look up bitmaps (image tags), and a thread holding the bitmap table or a
// bitmap's busy lock may be waiting to write a log line.
struct ShownLine {
    uint8_t level;
    int32_t line_number;
    int32_t hour, minute;
    std::string thread_name;
    std::string text;
    float y;
};

void DrawHistoryLine(KvConsole *console, const ShownLine &line, const char *filter) {
    switch (line.level) {
    case KV_LOG_WARNING:
        kv->SetColor(1.0f, 1.0f, 0.0f);
        break;
    case KV_LOG_ERROR:
        kv->SetColor(1.0f, 0.0f, 0.0f);
        break;
    case KV_LOG_SYSTEM:
        kv->SetColor(0.0f, 1.0f, 0.0f);
        break;
    default:
        kv->SetColor(1.0f, 1.0f, 1.0f);
        break;
    }
    float y = line.y;
    // The prefix's three parts keep their columns where the font leaves them room; a wider font
    // moves each one on to where the part before it ends, instead of over its last letters. The
    // parts are measured with every digit a 0, so that the columns stay the same from line to
    // line, however wide the font draws a 1.
    char number[24], time[24];
    FormatInto(number, sizeof(number), "#%.4d: ", line.line_number);
    FormatInto(time, sizeof(time), "[%.2d:%.2d] ", line.hour, line.minute);
    auto width_as_zeros = [console](const char *part) {
        std::string zeros = part;
        for (char &c : zeros)
            c = c >= '0' && c <= '9' ? '0' : c;
        return kv->GetTextWidth(console->font, "%s", zeros.c_str());
    };
    // The "..." marker has no thread.
    std::string thread = "[" + line.thread_name + "]>";
    kv->SetTextTransform(kPrefixScale, kPrefixScale, 0.0f);
    float x = kNumberColumn;
    kv->DrawText(console->font, x, y + 2.0f, "%s", number);
    x = std::max(kTimeColumn, x + width_as_zeros(number));
    kv->DrawText(console->font, x, y + 2.0f, "%s", time);
    x = std::max(kThreadColumn, x + width_as_zeros(time));
    kv->DrawText(console->font, x, y + 2.0f, "%s", thread.c_str());
    x += kv->GetTextWidth(console->font, "%s", thread.c_str());
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);

    x = (float)(int)x + kTextGap;
    const char *text = line.text.c_str();
    char highlighted[kHighlightSize];
    if (filter && (int)strlen(text) < kHighlightSize) {
        char marked[KV_CONSOLE_LINE_SIZE + 32];
        FormatInto(marked, sizeof(marked), "|#1199ff|%s|#ffffff|", filter);
        text = KV_StrReplaceInto(text, filter, marked, highlighted, kHighlightSize);
    }
    // A line too long to highlight is shown as it is.
    kv->DrawText(console->font, x, y, "%s", text);
}

// The panel, the scroll track and its thumb.
void DrawPanel(KvConsole *console, float W, int H, int A, int T, int total, float s) {
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetAlpha(0.6f * s);
    kv->SetColor(0.2f, 0.3f, 0.5f);
    kv->DrawRect(0.0f, 0.0f, W, (float)H * s);
    kv->SetAlpha(0.9f * s);
    kv->DrawRect(W - 8.0f, 0.0f, 8.0f, (float)A);
    kv->SetAlpha(s);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->DrawRect(0.0f, (float)H * s, W, 2.0f);
    kv->DrawRect(W - 8.0f, 0.0f, 1.0f, (float)A);
    // Nothing to scroll through has no thumb position.
    if (total > 0) {
        kv->SetColor(0.5f, 0.6f, 0.9f);
        float thumb_y =
            (float)A - (float)T - (float)console->scroll * (float)A / (float)total - 1.0f;
        kv->DrawRect(W - 7.0f, thumb_y, 7.0f, (float)(T + 1));
        kv->SetColor(1.0f, 1.0f, 1.0f);
    }
}

// The input line with its cursor and separator at y, then the history lines above it.
void DrawLines(KvConsole *console, float y, int Lh, float W, float s,
               const std::vector<ShownLine> &shown, const char *filter) {
    kv->SetAlpha(s);
    kv->DrawText(console->font, 10.0f, y + 1.0f, "%s", console->input_line);
    char before_cursor[KV_CONSOLE_LINE_SIZE];
    int cursor = console->cursor;
    if (cursor < 0)
        cursor = 0;
    if (cursor > LineLength(console))
        cursor = LineLength(console);
    memcpy(before_cursor, console->input_line, (size_t)cursor);
    before_cursor[cursor] = 0;
    float cursor_x = 10.0f + kv->GetTextWidth(console->font, "%s", before_cursor);
    y -= 2.0f;
    kv->SetAlpha(s * (1.0f - console->blink));
    kv->DrawRect(cursor_x, y + 2.0f, 2.0f, (float)(Lh - 3));
    kv->SetAlpha(0.75f * s);
    kv->DrawRect(0.0f, y, W, 1.0f);
    kv->SetAlpha(s);

    for (const ShownLine &line : shown)
        DrawHistoryLine(console, line, filter);
}

} // namespace

void KVI_SetConsoleFontAccess(const KvConsoleFontAccess *access) { font_access = access; }

void KVI_ToggleConsole(KvConsole *console) {
    if (!console->enabled) {
        console->open = 0;
        return;
    }
    console->open = console->open ? 0 : 1;
    KvProgram *program = KVI_GetProgram();
    if (program)
        program->parms.console_open = console->open != 0;
}

int KVI_ConsoleInput(KvConsole *console, const KvEvent *event) {
    if (!console->enabled)
        return 0;
    switch (event->type) {
    case KV_EVENT_CHAR:
        HandleChar(console, event->character);
        break;
    case KV_EVENT_KEY_DOWN:
        HandleKeyDown(console, event->key_code);
        break;
    case KV_EVENT_WHEEL:
        console->scroll += event->pointer.wheel / 120;
        break;
    default:
        break;
    }
    return 1;
}

void KVI_UpdateConsole(KvConsole *console, float dt) {
    if (!console->enabled)
        return;
    console->slide += console->open ? 4.0f * dt : -4.0f * dt;
    if (console->slide < 0.0f)
        console->slide = 0.0f;
    if (console->slide > 1.0f)
        console->slide = 1.0f;
    console->blink += dt;
    if (console->blink > 1.0f)
        console->blink -= 1.0f;
}

void KVI_AddConsoleCommand(KvConsole *console, const char *name) {
    if (!name)
        return;
    if (KVI_FindConsoleCommand(console, name))
        return;
    console->commands.Add(KV_StrDup(name));
}

void KVI_SetConsoleLine(KvConsole *console, const char *text) {
    if (!text) {
        console->input_line[0] = 0;
        console->cursor = 0;
        return;
    }
    int length = (int)strlen(text);
    if (length > KV_CONSOLE_LINE_MAX)
        return;
    memmove(console->input_line, text, (size_t)length + 1);
    console->cursor = length;
}

const char *KVI_FindConsoleCommand(KvConsole *console, const char *prefix) {
    if (!prefix)
        prefix = "";
    for (int i = 0; i < console->commands.Count(); i++) {
        const char *command = console->commands[i];
        if (StartsWithNoCase(command, prefix))
            return command;
    }
    return nullptr;
}

void KVI_DrawConsole(KvConsole *console) {
    if (!console->enabled || console->slide <= 0.0f || !CanDraw())
        return;

    if (!console->font) {
        console->font = kv->GetFont(kConsoleFontName);
        if (DescribeFont(console->font).height == 0 && font_access->FirstFont)
            console->font = font_access->FirstFont();
    }
    FontMetrics font = DescribeFont(console->font);
    const KvVideoParams *video = KVI_GetCurrentParams();
    const float W = (float)video->width;

    float s = (float)sin(kPiDouble / 2.0 * console->slide);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextboxWidth(0.0f);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);

    int Lh = font.height != 0 ? font.height : 16;
    int H = (int)(0.8f * (float)video->height);
    int A = (int)(s * (float)(H - Lh - 2));

    // Everything taken from the history is worked out and copied under PRINT; the drawing below
    // runs after it is let go.
    KVI_LockLog();
    const DynArray<KvLogLine> &history = console->history;
    const char *filter = console->input_line[0] ? console->input_line : nullptr;
    int total = history.Count();
    if (filter) {
        total = 0;
        for (int i = 0; i < history.Count(); i++)
            total += Shown(history[i], filter) ? 1 : 0;
    }

    int V = Lh > 0 ? A / Lh : 0;
    float visible_share = total > 0 ? (float)V / (float)total : 1.0f;
    if (visible_share > 1.0f)
        visible_share = 1.0f;
    if (visible_share < 0.0f)
        visible_share = 0.0f;
    int T = (int)((float)A * visible_share);

    if (A > 0 && KeyState(KV_CONSOLE_KEY_MOUSE_LEFT) &&
        (float)KeyState(KV_CONSOLE_KEY_MOUSE_X) >= W - 58.0f) {
        float mouse_y = (float)KeyState(KV_CONSOLE_KEY_MOUSE_Y);
        console->scroll = (int)((float)total * (1.0f - mouse_y / (float)A));
    }
    if (console->scroll > total - V)
        console->scroll = total - V;
    if (console->scroll < 0)
        console->scroll = 0;

    float y = (float)((int)(s * (float)H) - font.line_spacing);
    // The input line, the cursor and the separator take the bottom of the panel.
    float first_line_y = y - 2.0f - (float)font.line_spacing;
    std::vector<ShownLine> shown;
    if (font.name) {
        // While filtering, the scroll counts matching lines, as the scroll bar does.
        int skip = console->scroll;
        float line_y = first_line_y;
        for (int i = history.Count() - 1; i >= 0 && line_y >= 0.0f; i--) {
            const KvLogLine &line = history[i];
            if (!Shown(line, filter))
                continue;
            if (skip > 0) {
                skip--;
                continue;
            }
            shown.push_back({line.level, line.line_number, line.hour, line.minute,
                             line.thread_name ? line.thread_name : "", line.text ? line.text : "",
                             line_y});
            line_y -= (float)font.line_spacing;
        }
    }
    KVI_UnlockLog();

    KVI_BeginQuietLog();
    DrawPanel(console, W, H, A, T, total, s);
    if (font.name)
        DrawLines(console, y, Lh, W, s, shown, filter);
    KVI_EndQuietLog();
}
