#include "components/ui-comp-listbox.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "bitmap.h"
#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "korva-names.h"
#include "lua/engine-lua.h"

namespace {

const float kDragStart = 3.0f; // pointer units before a press becomes a drag
const float kGlide = 4.0f;     // a released drag travels on this many times its last pull

float Sign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

// A step of the scroll animation towards a distance: proportional, at least 0.2 and at most 8
// lines a second (times ten).
float Step(float g, float distance) {
    return g * Sign(distance) * KV_Clamp(KV_Abs(distance), 0.2f, 8.0f);
}

// The frame is set through the property table, which takes the content size from it too; the
// top frame stays as its setter loaded it, whatever the screen does.
const UIBitmapSlot<UICompListbox> kBitmapSlots[] = {
    {"listbox.bm_frame", &UICompListbox::bm_frame, UI_SLOT_READABLE},
    {"listbox.bm_frame_top", &UICompListbox::bm_frame_top,
     UI_SLOT_READABLE | UI_SLOT_UNMANAGED | UI_SLOT_BY_NAME},
    {"listbox.bm_selection", &UICompListbox::bm_selection, UI_SLOT_BY_NAME},
};
const UIBitmapSlots<UICompListbox> kBitmaps(kBitmapSlots);

using Prop = UIProp<UICompListbox>;

void SetTextColor(UICompListbox &l, const UIPropArgs &args) {
    l.text_color.r = args.Number(0);
    l.text_color.g = args.Number(1);
    l.text_color.b = args.Number(2);
}

// In the order of the export, the content size between the frame and the other bitmaps; the
// properties that are only set last. The table is asked before the bitmap slots.
const Prop kProps[] = {
    // Written only while no real frame gives the size.
    Prop::Custom(
        "listbox.content_size",
        [](UICompListbox &l, const UIPropArgs &args) {
            l.content_width = args.Whole(0);
            l.content_height = args.Whole(1);
        },
        nullptr,
        [](UICompListbox &l, const UICompListbox &t) {
            l.content_width = t.content_width;
            l.content_height = t.content_height;
        },
        [](UIExportWriter &out, const UICompListbox &l, const UICompListbox &t) {
            const KvBitmap *frame = l.bm_frame;
            bool placeholder = !frame || !frame->name || KV_StrStartsWith(frame->name, "!");
            if (placeholder &&
                (l.content_width != t.content_width || l.content_height != t.content_height))
                out.Printf("SetProperty (\"listbox.content_size\", %d, %d);\n",
                           (int)l.content_width, (int)l.content_height);
        },
        UI_PROP_RESIZES),
    Prop::Font(
        "listbox.font", &UICompListbox::font,
        [](UICompListbox &l, const UIPropArgs &args) { l.SetFont(kv->GetFont(args.Text(0))); },
        UI_PROP_READABLE),
    Prop::Whole("listbox.padding_left", &UICompListbox::padding_left, UIPropExport::QUOTED),
    Prop::Whole("listbox.padding_right", &UICompListbox::padding_right, UIPropExport::QUOTED),
    Prop::Whole("listbox.padding_top", &UICompListbox::padding_top, UIPropExport::QUOTED),
    Prop::Whole("listbox.padding_bottom", &UICompListbox::padding_bottom, UIPropExport::QUOTED),
    // The selection is the player's: neither copied nor written.
    Prop::Whole("listbox.selected", &UICompListbox::selected, UIPropExport::NONE,
                UI_PROP_READABLE | UI_PROP_NO_COPY),
    // Set without its alpha; copied whole.
    Prop::Color("listbox.text_color", &UICompListbox::text_color, UIPropExport::NONE)
        .Setting(SetTextColor),
    // A frame that is found gives the content size; one that is not keeps the frame there. The
    // slot reads, copies and writes it.
    Prop::Custom(
        "listbox.bm_frame",
        [](UICompListbox &l, const UIPropArgs &args) {
            if (KvBitmap *bitmap = l.LoadCompBitmap(args.Text(0), false)) {
                l.bm_frame = bitmap;
                l.content_width = bitmap->width;
                l.content_height = bitmap->height;
                l.SetSize((float)l.content_width, (float)l.content_height);
            }
        },
        nullptr, nullptr, nullptr, UI_PROP_RESIZES),
};
const UIPropTable<UICompListbox> kTable(kProps);
const int kContentSizeProp = 0;

const char kLinePrefix[] = "listbox.line[";

// "listbox.line[<index>]" answers the line's text, and with ".text_right" or ".id" after it that
// field; nil for a field the line has not got, "" for a line there is not.
int AnswerLine(UICompListbox &list, const char *property, UIPropAnswer &answer) {
    int index = atoi(property + strlen(kLinePrefix));
    ListboxLine *line = list.GetLine(index);
    if (!line) {
        answer.Text("");
        return 1;
    }
    const char *field = line->text;
    if (strstr(property, ".text_right"))
        field = line->text_right;
    else if (!strstr(property, ".text") && strstr(property, ".id"))
        field = line->id;
    if (field)
        answer.Text(field);
    else
        answer.Nil();
    return 1;
}

} // namespace

UICompListbox::UICompListbox()
    : bm_frame(nullptr), bm_frame_top(nullptr), bm_selection(nullptr), padding_left(20),
      padding_right(20), padding_top(20), padding_bottom(20), content_width(200),
      content_height(400), dragging(false), last_drag_time(0), drag_previous(0.0f, 0.0f),
      drag_anchor(0.0f, 0.0f), drag_last(0.0f, 0.0f), text_color(1.0f, 1.0f, 1.0f, 1.0f),
      font(nullptr), selected(0), position(0.0f), pending_scroll(0.0f), line_height(10),
      icon_column(0) {
    type = TYPE;
    interactive = false;
}

UICompListbox::~UICompListbox() { Clear(); }

UIComp *UICompListbox::Clone(const char *new_name) const {
    return CloneInto(new UICompListbox(), new_name);
}

void UICompListbox::FreeLine(ListboxLine &line) {
    KV_Free(line.id);
    KV_Free(line.text);
    KV_Free(line.text_right);
    line.id = line.text = line.text_right = nullptr;
}

void UICompListbox::Clear() {
    for (ListboxLine &line : lines)
        FreeLine(line);
    lines.clear();
}

int UICompListbox::AddLine(KvBitmap *bitmap, const char *format, ...) {
    char *text;
    if (format) {
        va_list args;
        va_start(args, format);
        text = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
        va_end(args);
    } else {
        text = KV_StrDup("");
    }
    ListboxLine line = {KV_StrDup(text), bitmap, text, nullptr};
    lines.push_back(line);
    if (bitmap && bitmap->height > 0) {
        float f = IconScale(bitmap);
        icon_column = KV_Max(icon_column, (int32_t)((float)bitmap->width * f + 2.0f));
    }
    return (int)lines.size() - 1;
}

float UICompListbox::IconScale(const KvBitmap *bitmap) const {
    float icon_height = (float)(line_height - 2);
    float quarter = (float)(content_width - padding_left - padding_right) / 4.0f;
    return KV_FitScale((float)bitmap->width, (float)bitmap->height, KV_Max(quarter, icon_height),
                       icon_height);
}

int UICompListbox::AddEmptyLine() {
    lines.push_back(ListboxLine{nullptr, nullptr, nullptr, nullptr});
    return (int)lines.size() - 1;
}

ListboxLine *UICompListbox::GetLine(int index) {
    return index >= 0 && index < (int)lines.size() ? &lines[index] : nullptr;
}

bool UICompListbox::SetLineBitmap(int index, KvBitmap *bitmap) {
    ListboxLine *line = GetLine(index);
    if (!line)
        return false;
    line->bitmap = bitmap;
    return true;
}

// The new strings are made before the old ones go: they may be made of them.
bool UICompListbox::SetLineId(int index, const char *id) {
    ListboxLine *line = GetLine(index);
    if (!line)
        return false;
    ReplaceHeapText(&line->id, id);
    return true;
}

bool UICompListbox::SetLineString(int index, char *ListboxLine::*field, const char *format,
                                  va_list args) {
    ListboxLine *line = GetLine(index);
    if (!line)
        return false;
    char *text = format ? FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args) : nullptr;
    KV_Free(line->*field);
    line->*field = text;
    return true;
}

bool UICompListbox::SetLineText(int index, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool done = SetLineString(index, &ListboxLine::text, format, args);
    va_end(args);
    return done;
}

bool UICompListbox::SetLineTextRight(int index, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool done = SetLineString(index, &ListboxLine::text_right, format, args);
    va_end(args);
    return done;
}

void UICompListbox::SetFont(KvFont *new_font) {
    font = new_font;
    if (font)
        line_height = KV_Max(line_height, font->line_spacing);
}

int UICompListbox::LinesPerPage() const {
    return line_height > 0 ? (content_height - padding_top - padding_bottom) / line_height : 0;
}

void UICompListbox::ClampPending() {
    int count = (int)lines.size();
    if (position + pending_scroll < -(float)line_height)
        pending_scroll = -position;
    if (position + pending_scroll > (float)(count + line_height))
        pending_scroll = (float)count - position;
}

bool UICompListbox::Scroll(bool down) {
    int step = (int)(LinesPerPage() / 2.0);
    pending_scroll += down ? (float)step : -(float)step;
    ClampPending();
    return true;
}

void UICompListbox::Update(float dt) {
    ClampPending();
    float g = dt * 10.0f;
    if (pending_scroll != 0.0f) {
        float l = Step(g, pending_scroll);
        if (KV_Abs(l) >= KV_Abs(pending_scroll)) {
            l = pending_scroll;
            pending_scroll = 0.0f;
        } else {
            pending_scroll -= l;
        }
        position += l;
    }
    if (dragging)
        return;
    if (position < 0.0f)
        position -= Step(g, position);
    int per_page = LinesPerPage();
    float last_top = (float)(KV_Max((int)lines.size(), per_page - 1) - per_page + 1);
    if (position > last_top + 0.2f) {
        float m = last_top + 0.2f - position;
        position += Step(g, m);
    }
}

bool UICompListbox::OnKeyDown(int key) {
    int count = (int)lines.size();
    int per_page = LinesPerPage();
    switch (key) {
    case 33:
        selected -= per_page / 2;
        break;
    case 34:
        selected += per_page / 2;
        break;
    case 35:
        selected = count - 1;
        break;
    case 36:
        selected = 0;
        break;
    case 38:
        selected -= 1;
        break;
    case 40:
        selected += 1;
        break;
    default:
        return false;
    }
    selected = KV_Min(count - 1, KV_Max(0, selected));
    if (position > (float)selected)
        pending_scroll += (float)selected - position;
    if ((float)selected >= position + (float)per_page - 1.0f)
        pending_scroll += (float)selected - (position + (float)per_page - 2.0f);
    ClampPending();
    return true;
}

bool UICompListbox::OnNavigationKey(ScreenCursor *cursor, int key, float dt) {
    (void)cursor, (void)dt;
    return OnKeyDown(key);
}

bool UICompListbox::OnMouseWheel(float delta) {
    pending_scroll += delta / 120.0f;
    return true;
}

bool UICompListbox::OnCursorDrag(ScreenCursor *cursor, const Vector2 &point, float dt) {
    (void)dt;
    if (!GetUICompHost()->IsCursorButtonHeld(cursor) || dragging)
        return true;
    if (!font || lines.empty() || dynamic_scale <= 0.0f)
        return true;
    Vector2 p = GetAlignedPosition();
    float local_y = (point.y - p.y) / dynamic_scale;
    int count = (int)lines.size();
    int first = KV_Max(0, (int)position);
    float y = (float)padding_top - (position - (float)first) * (float)line_height;
    int end = KV_Min(count, first + LinesPerPage() + 1);
    for (int i = first; i < end; i++) {
        if (y <= local_y && local_y < y + (float)line_height) {
            selected = i;
            break;
        }
        y += (float)line_height;
    }
    return true;
}

bool UICompListbox::OnInputEvent(KvEvent *event) {
    if (!GetUICompHost()->IsCursorLockedTo(this)) {
        dragging = false;
        return true;
    }
    Vector2 p((float)event->pointer.x, (float)event->pointer.y);
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        drag_previous = drag_anchor = drag_last = p;
        last_drag_time = (uint32_t)kv->GetTime();
        dragging = false;
        return true;
    case KV_EVENT_POINTER_MOVE:
        if (!kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT))
            return false;
        if (KV_Abs(drag_previous.y - p.y) > kDragStart && !dragging) {
            drag_previous = drag_anchor = drag_last = p;
            last_drag_time = (uint32_t)kv->GetTime();
            dragging = true;
        }
        if (!dragging)
            return false;
        last_drag_time = (uint32_t)kv->GetTime();
        drag_previous = drag_last;
        drag_last = p;
        if (line_height > 0 && dynamic_scale > 0.0f)
            pending_scroll -= (drag_last.y - drag_anchor.y) / (float)line_height / dynamic_scale;
        drag_anchor.y = drag_last.y;
        return true;
    case KV_EVENT_BUTTON_UP:
        if (dragging) {
            drag_last = p;
            dragging = false;
            pending_scroll *= kGlide;
        }
        return true;
    default:
        return true;
    }
}

void UICompListbox::OnEditDrag(float dt) {
    (void)dt;
    if (dynamic_scale <= 0.0f)
        return;
    Vector2 cursor = GetUICompHost()->GetCursorPosition();
    Vector2 at = GetStaticPosition();
    content_width = (int32_t)(KV_Abs(cursor.x - at.x) / dynamic_scale);
    content_height = (int32_t)(KV_Abs(cursor.y - at.y) / dynamic_scale);
    if (align & KV_ALIGN_HCENTER)
        content_width *= 2;
    if (align & KV_ALIGN_VCENTER)
        content_height *= 2;
    UpdateSize();
}

void UICompListbox::UpdateSize() {
    if (bm_frame && bm_frame->width > 0) {
        content_width = bm_frame->width;
        content_height = bm_frame->height;
    }
    width = base_width = content_width == 0 ? 16.0f : (float)content_width;
    height = base_height = content_height == 0 ? 16.0f : (float)content_height;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompListbox::Draw() {
    ApplyDrawState(GetStaticAlpha());
    UpdateSize();
    Vector2 p = GetAlignedPosition();
    float s = dynamic_scale;
    float W = width, H = height;
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    DrawBitmapScaled(bm_frame, p.x, p.y, s);
    if (font && !lines.empty()) {
        kv->PushScissorRectangle((int)(p.x - 10.0f * s), (int)(p.y + s * padding_top),
                                 (int)(W + 20.0f * s),
                                 (int)(H - s * padding_top - s * padding_bottom));
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        float tx = p.x + s * padding_left;
        int first = (int)position;
        float ly = p.y + s * ((float)padding_top - (position - (float)first) * (float)line_height);
        kv->SetTextTransform(s, s, 0.0f);
        kv->SetColor(text_color.r, text_color.g, text_color.b);
        float bottom = p.y + H - s * padding_bottom;
        for (int i = first; i < (int)lines.size(); i++) {
            if (i >= 0) {
                const ListboxLine &line = lines[i];
                if (i == selected) {
                    kv->SetColor(color.r, color.g, color.b);
                    if (bm_selection && bm_selection->width > 0)
                        DrawBitmapScaled(
                            bm_selection, p.x,
                            ly + s * line_height / 2.0f - s * bm_selection->height / 2.0f, s);
                    else
                        kv->DrawRect(p.x, ly, (float)(int)(W + 20.0f * s), s * line_height);
                    kv->SetColor(text_color.r, text_color.g, text_color.b);
                }
                const char *text = line.text ? line.text : "";
                if (line.bitmap && line.bitmap->height > 0) {
                    float f = s * IconScale(line.bitmap);
                    kv->SetColor(color.r, color.g, color.b);
                    kv->DrawBitmapRS(line.bitmap, tx + s * icon_column / 2.0f,
                                     ly + (float)(line.bitmap->height / 2) * f, 0.0f, f);
                    kv->SetColor(text_color.r, text_color.g, text_color.b);
                    kv->DrawText(font, tx + s * (icon_column + 2), ly, "%s", text);
                } else {
                    kv->DrawText(font, tx, ly, "%s", text);
                }
                if (line.text_right) {
                    kv->SetTextAlign(KV_ALIGN_RIGHT);
                    kv->DrawText(font, p.x + W - s * padding_right, ly, "%s", line.text_right);
                    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
                }
            }
            ly += s * line_height;
            if (ly >= bottom)
                break;
        }
        kv->PopScissorRectangle();
    }
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    DrawBitmapScaled(bm_frame_top, p.x, p.y, s);
    if (turned)
        kv->PopTransform();
}

void UICompListbox::ManageResources(int action) { kBitmaps.Manage(*this, action); }

bool UICompListbox::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompListbox &t = *static_cast<const UICompListbox *>(source);
    kBitmaps.Copy(*this, t);
    kTable.Copy(*this, t);
    line_height = t.line_height;
    UpdateSize();
    return true;
}

int UICompListbox::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kTable.Set(*this, property, args) || kBitmaps.Set(*this, property, args))
        return 0;
    return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
}

int UICompListbox::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (KV_StrStartsWith(property, kLinePrefix))
        return AnswerLine(*this, property, answer);
    if (kBitmaps.Get(*this, property, answer))
        return 1;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompListbox::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompListbox &t = reference.As<UICompListbox>();
    kBitmaps.Export(out, *this, t, 0, 1);
    kTable.Export(out, *this, t, kContentSizeProp, 1);
    kBitmaps.Export(out, *this, t, 1);
    kTable.Export(out, *this, t, kContentSizeProp + 1);
}
