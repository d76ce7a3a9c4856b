// The developer tools' pop-up list: layout, drawing and input.
#include "screens/value-picker.h"

#include "font.h"
#include "korva-names.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"

namespace {

const char kConsoleFont[] = "core/console.mft";

void UseColour(const ColorRGBA &colour, float alpha) {
    kv->SetColor(colour.r, colour.g, colour.b);
    kv->SetAlpha(alpha);
}

// Reads the pointer part of the event, so callers ask it only once they know the event is a button
// press.
bool IsLeftButton(const KvEvent *event) { return event->pointer.button == KV_KEY_MOUSE_BUTTON_LEFT; }

} // namespace

ValuePicker::ValuePicker()
    : background_colour_(0.2f, 0.2f, 0.2f, 0.9f), title_bar_colour_(0.17f, 0.17f, 0.17f, 0.9f),
      title_text_colour_(1.0f, 1.0f, 1.0f, 1.0f), item_text_colour_(0.7f, 0.7f, 0.7f, 1.0f),
      current_text_colour_(1.0f, 0.7f, 0.1f, 1.0f) {}

// Reopens the picker: after CHOSEN or CANCELLED no input is taken until this sets OPEN again. The
// selection and the position stay as they were; SetTitle is what drops the selection.
void ValuePicker::ClearItems() {
    state_ = OPEN;
    dragging_ = false;
    items_.Clear();
}

// Clears the selection as well, so SelectItemByUser has effect only when called after this.
void ValuePicker::SetTitle(const char *text) {
    title_ = OwnedString(text);
    selected_ = -1;
}

void ValuePicker::AddItem(const char *text, void *user, bool current) {
    ValuePickerItem item;
    item.text = OwnedString(text);
    item.user = user;
    item.current = current;
    items_.Add(item);
}

// Compares the pointers themselves and takes the first match. With no match the earlier selection
// stays.
void ValuePicker::SelectItemByUser(void *user) {
    for (int i = 0; i < items_.Count(); i++) {
        if (items_[i].user == user) {
            selected_ = i;
            return;
        }
    }
}

// Null when no row is selected or the index lies past the present items. Return sets CHOSEN
// without looking at the selection, so a caller must check for null even then. The pointer leads
// into items_ and must not be kept across ClearItems.
ValuePickerItem *ValuePicker::GetSelectedItem() {
    if (selected_ < 0 || selected_ >= items_.Count())
        return nullptr;
    return &items_[selected_];
}

// Works out everything anew from the font and the texts, so the scaling below never builds up over
// repeated calls. Drawing and hit tests both rely on the sizes and position left here.
void ValuePicker::Layout() {
    font_ = g_HeldResources.Font(kConsoleFont);
    line_height_ = font_ ? (float)font_->line_spacing : 0.0f;

    // The text goes through "%s" so that a percent sign in it is not read as a format. The widest
    // of title and items sets the width.
    width_ = kv->GetTextWidth(font_, "%s", title_.IsNull() ? "" : title_.Get());
    for (int i = 0; i < items_.Count(); i++) {
        float item_width =
            kv->GetTextWidth(font_, "%s", items_[i].text.IsNull() ? "" : items_[i].text.Get());
        if (item_width > width_)
            width_ = item_width;
    }
    // One line more than the items, for the title.
    height_ = (float)(items_.Count() + 1) * line_height_ + gap_;

    const KvVideoParams &display = ProgramRecord()->parms;
    float room = (float)display.height - 4.0f * margin_;
    // A list too tall for the display shrinks as a whole: with room for 600 and a height of 1200
    // the scale is 0.5, and a line of 20 becomes 10. A list that fits is never enlarged.
    scale_ = height_ > room && height_ > 0.0f ? room / height_ : 1.0f;
    width_ *= scale_;
    height_ *= scale_;
    line_height_ *= scale_;

    // Pushed back onto the display; the right and bottom edges win on a display too small.
    if (position_.x < 2.0f * margin_)
        position_.x = 2.0f * margin_;
    if (position_.y < 2.0f * margin_)
        position_.y = 2.0f * margin_;
    if (position_.x + width_ + 2.0f * margin_ > (float)display.width)
        position_.x = (float)display.width - (width_ + 2.0f * margin_);
    if (position_.y + height_ + 2.0f * margin_ > (float)display.height)
        position_.y = (float)display.height - (height_ + 2.0f * margin_);
}

void ValuePicker::Update(float dt) {
    (void)dt;
    Layout();
    // The mouse itself: the cursors stand still while an open picker takes the events.
    Vector2 mouse = g_ScreenManager.GetMousePosition();
    hovered_ = IsInTitleBar(mouse.x, mouse.y);
}

void ValuePicker::Draw() {
    Layout();
    const float m = margin_, h = line_height_;
    const float x = position_.x;
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextTransform(scale_, scale_, 0.0f);

    UseColour(background_colour_, background_colour_.a);
    kv->DrawRect(x - m, position_.y - m, width_ + 2.0f * m, height_ + 2.0f * m);

    UseColour(title_bar_colour_, title_bar_colour_.a);
    kv->DrawRect(x - 2.0f * m, position_.y - 2.0f * m, width_ + 4.0f * m, h + 2.0f * m);
    // A second pass at full alpha makes the bar solid while the mouse is over it.
    if (hovered_) {
        kv->SetAlpha(1.0f);
        kv->DrawRect(x - 2.0f * m, position_.y - 2.0f * m, width_ + 4.0f * m, h + 2.0f * m);
    }

    UseColour(title_text_colour_, title_bar_colour_.a);
    kv->DrawText(font_, x, position_.y, "%s", title_.IsNull() ? "" : title_.Get());
    float row_y = position_.y + h + gap_;

    for (int i = 0; i < items_.Count(); i++) {
        ValuePickerItem &item = items_[i];
        if (i == selected_) {
            // The selected row's bar takes the item text colour at a quarter of its alpha, so the
            // text drawn over it stays readable.
            UseColour(item_text_colour_, item_text_colour_.a * 0.25f);
            kv->DrawRect(x, row_y - 2.0f, width_, h);
        }
        const ColorRGBA &colour = item.current ? current_text_colour_ : item_text_colour_;
        UseColour(colour, colour.a);
        kv->DrawText(font_, x + 3.0f, row_y, "%s", item.text.IsNull() ? "" : item.text.Get());
        item.position = Vector2(x, row_y);
        row_y += h;
    }
    // What is drawn after the list expects plain text.
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
}

// True means the event is used up and OnInputEvent goes no further. A move over the title bar
// counts as used even without a drag, which leaves the selection alone.
bool ValuePicker::HandleDrag(const KvEvent *event) {
    if (state_ != OPEN)
        return false;
    const KvPointerEvent &pointer = event->pointer;
    switch (event->type) {
    case KV_EVENT_POINTER_MOVE:
        // During a drag each move counts, even outside the title bar, so a fast mouse does not
        // lose the list.
        if (dragging_) {
            position_.x += (float)(pointer.x - pointer.prev_x);
            position_.y += (float)(pointer.y - pointer.prev_y);
            return true;
        }
        return IsInTitleBar((float)pointer.x, (float)pointer.y);
    case KV_EVENT_BUTTON_UP:
        dragging_ = false;
        return false;
    case KV_EVENT_BUTTON_DOWN:
        // Only the left button drags: any other click cancels the list, wherever it lands.
        if (!IsLeftButton(event) || !IsInTitleBar((float)pointer.x, (float)pointer.y))
            return false;
        dragging_ = true;
        grab_ = Vector2((float)pointer.x, (float)pointer.y);
        return true;
    default:
        return false;
    }
}

bool ValuePicker::OnInputEvent(const KvEvent *event) {
    if (!event || state_ != OPEN)
        return false;
    // Input may come before the first frame of a list just filled.
    Layout();
    if (HandleDrag(event))
        return true;

    bool move = event->type == KV_EVENT_POINTER_MOVE;
    bool press = event->type == KV_EVENT_BUTTON_DOWN;
    if (press && !IsLeftButton(event)) {
        state_ = CANCELLED;
        return true;
    }
    if (move || press) {
        const KvPointerEvent &pointer = event->pointer;
        if (!IsInBox((float)pointer.x, (float)pointer.y)) {
            if (press)
                state_ = CANCELLED;
            // Leaving the box drops the selection, on a mere move too.
            selected_ = -1;
            return false; // the owner may still use it
        }
        // Rows count from 1 and items from 0. A press inside the box but on no row, such as in the
        // gap under the title, cancels.
        int row = GetRowAt(Vector2((float)pointer.x, (float)pointer.y));
        if (row >= 1)
            selected_ = row - 1;
        if (press)
            state_ = row >= 1 ? CHOSEN : CANCELLED;
        return true;
    }
    if (event->type != KV_EVENT_KEY_DOWN)
        return false;

    int count = items_.Count();
    switch (event->key_code) {
    case KV_KEY_ESCAPE:
        state_ = CANCELLED;
        return true;
    case KV_KEY_UP:
        // An empty list has no row to wrap to.
        if (count > 0)
            selected_ = (selected_ + count - 1) % count;
        return true;
    case KV_KEY_DOWN:
        // Wraps from the last row to the first: with 5 items, 4 goes to (4 + 1) % 5 = 0. With
        // nothing selected, -1 goes to 0.
        if (count > 0)
            selected_ = (selected_ + 1) % count;
        return true;
    case KV_KEY_RETURN:
        state_ = CHOSEN;
        return true;
    default:
        return false;
    }
}

int ValuePicker::GetRowAt(const Vector2 &point) const {
    // No line height (no console font) leaves no rows to hit.
    if (line_height_ <= 0.0f)
        return 0;
    if (point.x < position_.x - margin_ || point.x > position_.x + width_ + margin_)
        return 0;
    // Measured in lines from the title, which takes the first. With position 100, gap 4 and line
    // height 20, a point at 130 gives 1.3, so row 1, the first item.
    float offset = (point.y - position_.y - gap_) / line_height_;
    if (offset < 1.0f)
        return 0;
    int row = (int)offset;
    // The margin below the last item can give a row past the end, which counts as none.
    return row > items_.Count() ? 0 : row;
}

bool ValuePicker::IsInTitleBar(float px, float py) const {
    return px >= position_.x - margin_ && px <= position_.x + width_ + margin_ &&
           py >= position_.y - margin_ && py <= position_.y + line_height_ + margin_;
}

bool ValuePicker::IsInBox(float px, float py) const {
    return px >= position_.x - margin_ && px <= position_.x + width_ + margin_ &&
           py >= position_.y - margin_ && py <= position_.y + height_ + margin_;
}
