/*
 * Keeps a list of text lines, each with an optional icon and a right-hand text, and draws them
 * scrolled inside a frame with one line selected. Keys, wheel and drags do not move the list
 * themselves: they add to pending_scroll_, counted in lines, and Update carries that over to
 * top_line_ bit by bit, from which Draw and the hit test in OnCursorDrag work out the rows. The
 * list owns the strings of its lines; PushLine and ReplaceLineString are where they come in, and
 * both keep the byte account lines_kept_ in step. The tables and kKind describe the same component
 * to the property, copy and export code.
 */
#include "components/ui-comp-listbox.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "bitmap.h"
#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "korva-names.h"
#include "lua/engine-lua.h"
#include "managers/held-resources.h"

namespace {

const float kDragStart = 3.0f; // pointer units before a press becomes a drag
const float kGlide = 4.0f;     // a released drag travels on this many times its last pull

// Zero for zero matters to Step: its clamp lifts the distance to 0.2, and only this factor keeps a
// list that has arrived from creeping on.
float Sign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }

// A step of the scroll animation towards a distance: proportional, at least 0.2 and at most 8
// lines a second (times ten).
float Step(float g, float distance) {
    // At g = 0.16 (a frame of 0.016 s) a distance of 3 lines moves 0.48, one of 20 is held to 8
    // and moves 1.28, and one of 0.05 is lifted to 0.2 and moves 0.032, so that the end of a
    // scroll does not drag on.
    return g * Sign(distance) * KV_Clamp(KV_Abs(distance), 0.2f, 8.0f);
}

} // namespace

// The list box's tables and the functions they use; a friend of the list box, as the entries set
// and read its private settings.
struct UICompListboxProps {
    using Prop = UIProp<UICompListbox>;

    // The frame is set through the property table, which takes the content size from it too; the
    // top frame stays as its setter loaded it, whatever the screen does.
    static inline const UIBitmapSlot<UICompListbox> kBitmapSlots[] = {
        {"listbox.bm_frame", &UICompListbox::bm_frame_, UI_SLOT_READABLE},
        {"listbox.bm_frame_top", &UICompListbox::bm_frame_top_,
         UI_SLOT_READABLE | UI_SLOT_UNMANAGED | UI_SLOT_BY_NAME},
        {"listbox.bm_selection", &UICompListbox::bm_selection_, UI_SLOT_BY_NAME},
    };
    static void SetTextColor(UICompListbox &l, const UIPropArgs &args) {
        l.text_color_.r = args.Number(0);
        l.text_color_.g = args.Number(1);
        l.text_color_.b = args.Number(2);
    }

    // In the order of the export, the content size between the frame and the other bitmaps; the
    // properties that are only set last. The table is asked before the bitmap slots.
    static inline const Prop kProps[] = {
        // Written only while no real frame gives the size.
        Prop::Custom(
            "listbox.content_size",
            [](UICompListbox &l, const UIPropArgs &args) {
                l.content_width_ = args.Whole(0);
                l.content_height_ = args.Whole(1);
            },
            nullptr,
            [](UICompListbox &l, const UICompListbox &t) {
                l.content_width_ = t.content_width_;
                l.content_height_ = t.content_height_;
            },
            [](UIExportWriter &out, const UICompListbox &l, const UICompListbox &t) {
                const KvBitmap *frame = l.bm_frame_;
                // A frame without a name, or with one that starts with "!", counts as a
                // placeholder. The size is then written if either number differs from the
                // reference: 300 by 400 against 200 by 400 writes both 300 and 400.
                bool placeholder = !frame || !frame->name || KV_StrStartsWith(frame->name, "!");
                if (placeholder && (l.content_width_ != t.content_width_ ||
                                    l.content_height_ != t.content_height_))
                    out.Printf("SetProperty (\"listbox.content_size\", %d, %d);\n",
                               (int)l.content_width_, (int)l.content_height_);
            },
            UI_PROP_RESIZES),
        Prop::Font(
            "listbox.font", &UICompListbox::font_,
            [](UICompListbox &l, const UIPropArgs &args) {
                // Goes through SetFont and not straight to font_, as SetFont also raises the line
                // height to suit the font.
                l.SetFont(g_HeldResources.Font(args.Text(0)));
            },
            UI_PROP_READABLE),
        Prop::Whole("listbox.padding_left", &UICompListbox::padding_left_, UIPropExport::QUOTED),
        Prop::Whole("listbox.padding_right", &UICompListbox::padding_right_, UIPropExport::QUOTED),
        Prop::Whole("listbox.padding_top", &UICompListbox::padding_top_, UIPropExport::QUOTED),
        Prop::Whole("listbox.padding_bottom", &UICompListbox::padding_bottom_,
                    UIPropExport::QUOTED),
        // The selection is the player's: neither copied nor written.
        Prop::Whole("listbox.selected", &UICompListbox::selected_, UIPropExport::NONE,
                    UI_PROP_READABLE | UI_PROP_NO_COPY),
        // Set without its alpha; copied whole.
        Prop::Color("listbox.text_color", &UICompListbox::text_color_, UIPropExport::NONE)
            .Setting(SetTextColor),
        // A frame that is found gives the content size; one that is not keeps the frame there. The
        // slot reads, copies and writes it.
        Prop::Custom(
            "listbox.bm_frame",
            [](UICompListbox &l, const UIPropArgs &args) {
                if (KvBitmap *bitmap = l.LoadCompBitmap(args.Text(0), false)) {
                    l.bm_frame_ = bitmap;
                    l.content_width_ = bitmap->width;
                    l.content_height_ = bitmap->height;
                    l.SetSize((float)l.content_width_, (float)l.content_height_);
                }
            },
            nullptr, nullptr, nullptr, UI_PROP_RESIZES),
    };

    // The line height goes with the template, though no property sets it.
    static void CopyOwn(UICompListbox &l, const UICompListbox &t) {
        // Without this a fresh copy could stay at the constructor's 10 units a line where the
        // template has grown to a taller font.
        l.line_height_ = t.line_height_;
    }
};

namespace {

// kKind keeps pointers to these two tables, so they have to be objects that last for the whole
// run.
const UIBitmapSlots<UICompListbox> kBitmaps(UICompListboxProps::kBitmapSlots);
const UIPropTable<UICompListbox> kTable(UICompListboxProps::kProps);
// The index of "listbox.content_size" in kProps. kExportOrder picks that entry out by it and takes
// the rest from the next one on, so the entry has to stay first or the order has to change with
// it.
const int kContentSizeProp = 0;
// The frame's line, the content size's, the other bitmaps', then the rest of the table's.
constexpr UIExportStretch kExportOrder[] = {
    {true, 0, 1},
    {false, kContentSizeProp, 1},
    {true, 1, -1},
    {false, kContentSizeProp + 1, -1},
};

// Ends with the bracket, so that the index starts right behind it.
const char kLinePrefix[] = "listbox.line[";

// "listbox.line[<index>]" answers the line's text, and with ".text_right" or ".id" after it that
// field; nil for a field the line has not got, "" for a line there is not. -1 for another name.
int AnswerLine(const UICompListbox &list, const char *property, UIPropAnswer &answer) {
    if (!KV_StrStartsWith(property, kLinePrefix))
        return -1;
    // atoi stops at the closing bracket: "listbox.line[12].id" gives 12. Text that is no number
    // gives 0 and so answers for the first line.
    int index = atoi(property + strlen(kLinePrefix));
    const ListboxLine *line = list.GetLine(index);
    if (!line) {
        answer.Text("");
        return 1;
    }
    const char *field = line->text;
    // ".text_right" is looked for first because ".text" is part of it. A name with no field after
    // the bracket falls through to the line's text, as ".text" does.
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

// No Setting function is given, so this kind answers the "listbox.line[" names when they are read
// but takes none of them when they are set.
constexpr UICompKindTables<UICompListbox> kKind = UICompKindTables<UICompListbox>(kTable, &kBitmaps)
                                                      .Getting(AnswerLine)
                                                      .Copying(UICompListboxProps::CopyOwn)
                                                      .Ordered(kExportOrder);

} // namespace

// The two measured values start at -1, which no real line height equals, so the first IconColumn
// call walks the lines.
UICompListbox::UICompListbox()
    : UIComp(kKind), bm_frame_(nullptr), bm_frame_top_(nullptr), bm_selection_(nullptr),
      padding_left_(20), padding_right_(20), padding_top_(20), padding_bottom_(20),
      content_width_(200), content_height_(400), dragging_(false), last_drag_time_(0),
      drag_previous_(0.0f, 0.0f), drag_anchor_(0.0f, 0.0f), drag_last_(0.0f, 0.0f),
      text_color_(1.0f, 1.0f, 1.0f, 1.0f), font_(nullptr), selected_(0), top_line_(0.0f),
      pending_scroll_(0.0f), line_height_(10), icon_column_(0), icons_unsized_(false),
      measured_line_height_(-1), measured_text_width_(-1) {
    SetInteractive(false);
}

UICompListbox::~UICompListbox() { Clear(); }

// Frees the three strings and clears the pointers; the bitmap is left alone, as the line only
// refers to it. Each string must be an allocation of its own, never shared between two fields.
void UICompListbox::FreeLine(ListboxLine &line) {
    KV_Free(line.id);
    KV_Free(line.text);
    KV_Free(line.text_right);
    line.id = line.text = line.text_right = nullptr;
}

// Frees the strings before the records go, then gives back all that the byte account holds. The
// selection, the scroll position and the icon column's width stay as they are; Update brings the
// scroll back to what the list then holds.
void UICompListbox::Clear() {
    for (ListboxLine &line : lines_)
        FreeLine(line);
    lines_.clear();
    lines_kept_.Shrink(lines_kept_.Held());
}

// The id starts as a second copy of the text, since FreeLine frees both. A null format gives an
// empty text, not a null one. Lines added here are counted but never refused.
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
    return PushLine(ListboxLine{KV_StrDup(text), bitmap, text, nullptr}, false);
}

namespace {

// What a line takes beside its texts (its record, the list's room to grow, the allocator's
// share), and a text with its end.
const size_t kLineCost = sizeof(ListboxLine) + 64;
size_t TextBytes(const char *text) { return text ? strlen(text) + 1 : 0; }

// A script's text as a line shows it: cut where a line's text is.
char *ShownText(const char *format, ...) KV_PRINTF_FORMAT(1, 2);
char *ShownText(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
    va_end(args);
    return text;
}

} // namespace

// Takes over the strings of the line, whatever the outcome: they end up in lines_ or, when a
// script's line does not fit the account, are freed here and -1 is returned. The account is asked
// before the list changes, so a refusal leaves nothing to undo. Otherwise the new line's index is
// returned.
int UICompListbox::PushLine(const ListboxLine &line, bool scripts) {
    size_t bytes =
        kLineCost + TextBytes(line.id) + TextBytes(line.text) + TextBytes(line.text_right);
    if (!scripts) {
        lines_kept_.Take(bytes);
    } else if (!lines_kept_.Grow(bytes)) {
        ListboxLine refused = line;
        FreeLine(refused);
        return -1;
    }
    lines_.push_back(line);
    WidenIconColumn(line.bitmap);
    return (int)lines_.size() - 1;
}

// The text is passed as an argument to "%s", so percent signs in a script's text are shown and not
// read as a format. Null becomes an empty line; -1 comes back when the account refuses it.
int UICompListbox::AddScriptLine(const char *text) {
    char *shown = ShownText("%s", text ? text : "");
    return PushLine(ListboxLine{KV_StrDup(shown), nullptr, shown, nullptr}, true);
}

// Owns `text` from the call on: it is stored or, when there is no such line or a script's growth
// is refused, freed. Only the difference is booked: "abc" (4 bytes with its end) replaced by
// "abcdef" (7) grows the account by 3. Sizes are compared before they are subtracted, as the
// unsigned difference would wrap round. A null text costs nothing and empties the field.
bool UICompListbox::ReplaceLineString(int index, char *ListboxLine::*field, char *text,
                                      bool scripts) {
    ListboxLine *line = GetLine(index);
    size_t was = line ? TextBytes(line->*field) : 0, now = TextBytes(text);
    bool kept = line != nullptr;
    if (kept && now > was) {
        if (scripts)
            kept = lines_kept_.Grow(now - was);
        else
            lines_kept_.Take(now - was);
    }
    if (!kept) {
        KV_Free(text);
        return false;
    }
    KV_Free(line->*field);
    line->*field = text;
    if (was > now)
        lines_kept_.Shrink(was - now);
    return true;
}

// The line is looked up first, so no string is made for an index out of range. Null is stored as
// an empty text, which reads back as "" and not as nil.
bool UICompListbox::SetScriptLineTextRight(int index, const char *text) {
    return GetLine(index) != nullptr && ReplaceLineString(index, &ListboxLine::text_right,
                                                          ShownText("%s", text ? text : ""), true);
}

// A picture still loading has no size yet: it widens the column when it has one, which the next
// IconColumn looks for.
void UICompListbox::WidenIconColumn(const KvBitmap *bitmap) const {
    if (bitmap && bitmap->height > 0)
        icon_column_ =
            KV_Max(icon_column_, (int32_t)((float)bitmap->width * IconScale(bitmap) + 2.0f));
    else if (bitmap)
        icons_unsized_ = true;
}

// Drawn every frame: the lines are walked only when something the column depends on may have
// changed since the last walk.
int32_t UICompListbox::IconColumn() const {
    // The width between the paddings, in unscaled units. IconScale derives an icon's greatest
    // width from it, so a change here can change the column.
    int32_t text_width = content_width_ - padding_left_ - padding_right_;
    if (icons_unsized_ || line_height_ != measured_line_height_ ||
        text_width != measured_text_width_) {
        // Cleared before the walk, because WidenIconColumn sets it again for a picture that still
        // has no size, and the next call then walks once more. The walk starts from the present
        // width and takes the larger each time, so it widens the column and never narrows it.
        icons_unsized_ = false;
        measured_line_height_ = line_height_;
        measured_text_width_ = text_width;
        for (const ListboxLine &line : lines_)
            WidenIconColumn(line.bitmap);
    }
    return icon_column_;
}

// The limits are the line height less 2 and a quarter of the text width, the latter at least as
// large as the former: with the constructor's sizes 8 high and (200 - 20 - 20) / 4 = 40 wide. The
// callers check first that the bitmap has a height.
float UICompListbox::IconScale(const KvBitmap *bitmap) const {
    float icon_height = (float)(line_height_ - 2);
    float quarter = (float)(content_width_ - padding_left_ - padding_right_) / 4.0f;
    return KV_FitScale((float)bitmap->width, (float)bitmap->height, KV_Max(quarter, icon_height),
                       icon_height);
}

// Width left for a line's text in unscaled units: 300 wide at scale 1.5 is 200, less paddings of
// 20 each is 160, and a line with a bitmap also gives up the icon column and the gap of 2 that
// Draw puts after it. An index out of range or a scale of zero gives 0.
float UICompListbox::TextRoom(int index) const {
    if (index < 0 || index >= (int)lines_.size() || GetDynamicScale() <= 0.0f)
        return 0.0f;
    float room = GetWidth() / GetDynamicScale() - (float)padding_left_ - (float)padding_right_;
    return room - (lines_[index].bitmap != nullptr ? (float)IconColumn() + 2.0f : 0.0f);
}

int UICompListbox::AddEmptyLine() {
    return PushLine(ListboxLine{nullptr, nullptr, nullptr, nullptr}, false);
}

// Points into lines_, so it should not be kept while lines are added or cleared. Null for an index
// out of range, which the setters turn into false.
ListboxLine *UICompListbox::GetLine(int index) {
    return index >= 0 && index < (int)lines_.size() ? &lines_[index] : nullptr;
}

const ListboxLine *UICompListbox::GetLine(int index) const {
    return const_cast<UICompListbox *>(this)->GetLine(index);
}

// The bitmap is not owned by the line, so the old one is simply dropped. Null takes the icon away;
// the column keeps its width.
bool UICompListbox::SetLineBitmap(int index, KvBitmap *bitmap) {
    ListboxLine *line = GetLine(index);
    if (!line)
        return false;
    line->bitmap = bitmap;
    WidenIconColumn(bitmap);
    return true;
}

// The new strings are made before the old ones go: they may be made of them.
bool UICompListbox::SetLineId(int index, const char *id) {
    return GetLine(index) != nullptr &&
           ReplaceLineString(index, &ListboxLine::id, id ? KV_StrDup(id) : nullptr, false);
}

// Works on the caller's args, which the caller starts and ends. The index is checked before
// anything is formatted, and a null format clears the field to null.
bool UICompListbox::SetLineString(int index, char *ListboxLine::*field, const char *format,
                                  va_list args) {
    if (!GetLine(index))
        return false;
    char *text = format ? FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args) : nullptr;
    return ReplaceLineString(index, field, text, false);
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

// The line height only rises here: a font with spacing 24 takes it from 10 to 24, and a later one
// with 16 leaves it at 24. A null font keeps the height.
void UICompListbox::SetFont(KvFont *new_font) {
    font_ = new_font;
    if (font_)
        line_height_ = KV_Max(line_height_, font_->line_spacing);
}

// Whole lines between the paddings: (400 - 20 - 20) / 10 = 36 with the constructor's sizes.
int UICompListbox::LinesPerPage() const {
    return line_height_ > 0 ? (content_height_ - padding_top_ - padding_bottom_) / line_height_ : 0;
}

// Judges where the scroll would end, top_line_ plus pending_scroll_, and shortens only the pending
// part, so the list still glides to the edge instead of jumping. Smaller overshoots pass and are
// pulled back by Update.
void UICompListbox::ClampPending() {
    int count = (int)lines_.size();
    if (top_line_ + pending_scroll_ < -(float)line_height_)
        pending_scroll_ = -top_line_;
    if (top_line_ + pending_scroll_ > (float)(count + line_height_))
        pending_scroll_ = (float)count - top_line_;
}

// Half a page, rounded down: 15 lines a page scroll by 7.
bool UICompListbox::Scroll(bool down) {
    int step = (int)(LinesPerPage() / 2.0);
    pending_scroll_ += down ? (float)step : -(float)step;
    ClampPending();
    return true;
}

void UICompListbox::Update(float dt) {
    ClampPending();
    float g = dt * 10.0f;
    if (pending_scroll_ != 0.0f) {
        float l = Step(g, pending_scroll_);
        // A step as long as what is left takes exactly the rest, so the scroll ends on its target
        // and does not swing about it.
        if (KV_Abs(l) >= KV_Abs(pending_scroll_)) {
            l = pending_scroll_;
            pending_scroll_ = 0.0f;
        } else {
            pending_scroll_ -= l;
        }
        top_line_ += l;
    }
    // While the pointer holds the list it may stay pulled past its ends; the pull back below
    // begins after the release.
    if (dragging_)
        return;
    if (top_line_ < 0.0f)
        top_line_ -= Step(g, top_line_);
    int per_page = LinesPerPage();
    // The greatest resting top line: 30 lines at 10 a page give 21, one blank row below the last
    // line. A list shorter than a page gives 0. Up to 0.2 beyond it is left alone, which keeps the
    // pull back from trembling at the edge.
    float last_top = (float)(KV_Max((int)lines_.size(), per_page - 1) - per_page + 1);
    if (top_line_ > last_top + 0.2f) {
        float m = last_top + 0.2f - top_line_;
        top_line_ += Step(g, m);
    }
}

bool UICompListbox::OnKeyDown(int key) {
    int count = (int)lines_.size();
    int per_page = LinesPerPage();
    switch (key) {
    case 33:
        selected_ -= per_page / 2;
        break;
    case 34:
        selected_ += per_page / 2;
        break;
    case 35:
        selected_ = count - 1;
        break;
    case 36:
        selected_ = 0;
        break;
    case 38:
        selected_ -= 1;
        break;
    case 40:
        selected_ += 1;
        break;
    default:
        return false;
    }
    // The upper limit is applied last, so an empty list selects -1, which matches no line.
    selected_ = KV_Min(count - 1, KV_Max(0, selected_));
    if (top_line_ > (float)selected_)
        pending_scroll_ += (float)selected_ - top_line_;
    if ((float)selected_ >= top_line_ + (float)per_page - 1.0f)
        pending_scroll_ += (float)selected_ - (top_line_ + (float)per_page - 2.0f);
    ClampPending();
    return true;
}

bool UICompListbox::OnNavigationKey(ScreenCursor *cursor, int key, float dt) {
    (void)cursor, (void)dt;
    return OnKeyDown(key);
}

// A delta of 240 adds two lines. The limit is applied at the start of the next Update.
bool UICompListbox::OnMouseWheel(float delta) {
    pending_scroll_ += delta / 120.0f;
    return true;
}

bool UICompListbox::OnCursorDrag(ScreenCursor *cursor, const Vector2 &point, float dt) {
    (void)dt;
    if (!GetUICompHost()->IsCursorButtonHeld(cursor) || dragging_)
        return true;
    if (!font_ || lines_.empty() || GetDynamicScale() <= 0.0f)
        return true;
    Vector2 p = GetAlignedPosition();
    float local_y = (point.y - p.y) / GetDynamicScale();
    int count = (int)lines_.size();
    int first = KV_Max(0, (int)top_line_);
    float y = (float)padding_top_ - (top_line_ - (float)first) * (float)line_height_;
    // One row more than a page, since a list scrolled by part of a line shows a piece of one at
    // each end.
    int end = KV_Min(count, first + LinesPerPage() + 1);
    for (int i = first; i < end; i++) {
        if (y <= local_y && local_y < y + (float)line_height_) {
            selected_ = i;
            break;
        }
        y += (float)line_height_;
    }
    return true;
}

bool UICompListbox::OnInputEvent(KvEvent *event) {
    // Losing the cursor lock ends the drag without the glide a release gives.
    if (!GetUICompHost()->IsCursorLockedTo(this)) {
        dragging_ = false;
        return true;
    }
    Vector2 p((float)event->pointer.x, (float)event->pointer.y);
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        drag_previous_ = drag_anchor_ = drag_last_ = p;
        last_drag_time_ = (uint32_t)kv->GetTime();
        dragging_ = false;
        return true;
    case KV_EVENT_POINTER_MOVE:
        if (!kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT))
            return false;
        // Until the pull passes the threshold, drag_previous_ stays at the press, so slow small
        // moves add up. The anchor is then reset to the present point, so the drag starts without
        // a jump of those first units.
        if (KV_Abs(drag_previous_.y - p.y) > kDragStart && !dragging_) {
            drag_previous_ = drag_anchor_ = drag_last_ = p;
            last_drag_time_ = (uint32_t)kv->GetTime();
            dragging_ = true;
        }
        if (!dragging_)
            return false;
        last_drag_time_ = (uint32_t)kv->GetTime();
        drag_previous_ = drag_last_;
        drag_last_ = p;
        // Pointer units become lines: 40 units down at line height 20 and scale 2 take 1 line off
        // the pending scroll, so the content follows the pointer. The anchor moves along below, as
        // otherwise each event would count the whole drag again.
        if (line_height_ > 0 && GetDynamicScale() > 0.0f)
            pending_scroll_ -=
                (drag_last_.y - drag_anchor_.y) / (float)line_height_ / GetDynamicScale();
        drag_anchor_.y = drag_last_.y;
        return true;
    case KV_EVENT_BUTTON_UP:
        if (dragging_) {
            drag_last_ = p;
            dragging_ = false;
            // Multiplies only what Update has not yet carried out, so a quick flick glides on
            // while a drag held still before the release stops where it is.
            pending_scroll_ *= kGlide;
        }
        return true;
    default:
        return true;
    }
}

void UICompListbox::OnEditDrag(float dt) {
    (void)dt;
    if (GetDynamicScale() <= 0.0f)
        return;
    Vector2 cursor = GetUICompHost()->GetCursorPosition();
    Vector2 at = GetStaticPosition();
    // Within the range a script's setting has, so that the doubling below stays an int.
    const float most = (float)UI_PROP_NUMBER_LIMIT;
    // The edge is taken to the cursor: 150 units away at scale 1.5 is 100. A centred list grows to
    // both sides of its position, hence the doubling. With a loaded frame, UpdateSize puts the
    // frame's own size back.
    content_width_ = (int32_t)KV_Min(KV_Abs(cursor.x - at.x) / GetDynamicScale(), most);
    content_height_ = (int32_t)KV_Min(KV_Abs(cursor.y - at.y) / GetDynamicScale(), most);
    if (GetAlign() & KV_ALIGN_HCENTER)
        content_width_ *= 2;
    if (GetAlign() & KV_ALIGN_VCENTER)
        content_height_ *= 2;
    UpdateSize();
}

// A frame that has its size overrules the stored content size. A size of 0 is passed on as 16,
// while the stored value stays 0.
void UICompListbox::UpdateSize() {
    if (bm_frame_ && bm_frame_->width > 0) {
        content_width_ = bm_frame_->width;
        content_height_ = bm_frame_->height;
    }
    SetContentSize(content_width_ == 0 ? 16.0f : (float)content_width_,
                   content_height_ == 0 ? 16.0f : (float)content_height_);
}

void UICompListbox::Draw() {
    ApplyDrawState(GetStaticAlpha());
    // Done on every draw, so that a frame whose size arrives late takes effect; it has to come
    // before the position and size are read below.
    UpdateSize();
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    float W = GetWidth(), H = GetHeight();
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    DrawBitmapScaled(bm_frame_, p.x, p.y, s);
    if (font_ && !lines_.empty()) {
        // The clip is wider than the list by 10 units on each side and leaves out the top and
        // bottom paddings, so rows cut by the scroll do not run over the frame.
        kv->PushScissorRectangle(KV_FloatToInt32(p.x - 10.0f * s),
                                 KV_FloatToInt32(p.y + s * padding_top_),
                                 KV_FloatToInt32(W + 20.0f * s),
                                 KV_FloatToInt32(H - s * padding_top_ - s * padding_bottom_));
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        float tx = p.x + s * padding_left_;
        int first = (int)top_line_;
        float ly =
            p.y + s * ((float)padding_top_ - (top_line_ - (float)first) * (float)line_height_);
        kv->SetTextTransform(s, s, 0.0f);
        kv->SetColor(text_color_.r, text_color_.g, text_color_.b);
        float icon_column = (float)IconColumn();
        float bottom = p.y + H - s * padding_bottom_;
        for (int i = first; i < (int)lines_.size(); i++) {
            // Rows before the first line occur while the list is pulled below its start; they draw
            // nothing but still move ly on.
            if (i >= 0) {
                const ListboxLine &line = lines_[i];
                if (i == selected_) {
                    // The selection and the icons use the component's colour and the texts use
                    // text_color_, so each switch has to be undone before the next text is drawn.
                    kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
                    if (bm_selection_ && bm_selection_->width > 0)
                        DrawBitmapScaled(
                            bm_selection_, p.x,
                            ly + s * line_height_ / 2.0f - s * bm_selection_->height / 2.0f, s);
                    else
                        kv->DrawRect(p.x, ly, (float)KV_FloatToInt32(W + 20.0f * s),
                                     s * line_height_);
                    kv->SetColor(text_color_.r, text_color_.g, text_color_.b);
                }
                const char *text = line.text ? line.text : "";
                if (line.bitmap && line.bitmap->height > 0) {
                    float f = s * IconScale(line.bitmap);
                    kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
                    kv->DrawBitmapRS(line.bitmap, tx + s * icon_column / 2.0f,
                                     ly + (float)(line.bitmap->height / 2) * f, 0.0f, f);
                    kv->SetColor(text_color_.r, text_color_.g, text_color_.b);
                    kv->DrawText(font_, tx + s * (icon_column + 2.0f), ly, "%s", text);
                } else {
                    kv->DrawText(font_, tx, ly, "%s", text);
                }
                if (line.text_right) {
                    kv->SetTextAlign(KV_ALIGN_RIGHT);
                    kv->DrawText(font_, p.x + W - s * padding_right_, ly, "%s", line.text_right);
                    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
                }
            }
            ly += s * line_height_;
            if (ly >= bottom)
                break;
        }
        // Ends the clip before the top frame, which covers the whole list, paddings included.
        kv->PopScissorRectangle();
    }
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    DrawBitmapScaled(bm_frame_top_, p.x, p.y, s);
    if (turned)
        kv->PopTransform();
}
