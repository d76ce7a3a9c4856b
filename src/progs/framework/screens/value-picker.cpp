// The developer tools' pop-up list: layout, drawing and input.
#include "screens/value-picker.h"

#include "font.h"
#include "korva-names.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"

namespace {

const char kConsoleFont[] = "core/console.mft";

void UseColour(const ColorRGBA &colour, float alpha) {
    kv->SetColor(colour.r, colour.g, colour.b);
    kv->SetAlpha(alpha);
}

bool IsLeftButton(const KvEvent *event) { return event->pointer.button == KV_KEY_MOUSE_BUTTON_LEFT; }

} // namespace

ValuePicker::ValuePicker()
    : background_colour(0.2f, 0.2f, 0.2f, 0.9f), title_bar_colour(0.17f, 0.17f, 0.17f, 0.9f),
      title_text_colour(1.0f, 1.0f, 1.0f, 1.0f), item_text_colour(0.7f, 0.7f, 0.7f, 1.0f),
      current_text_colour(1.0f, 0.7f, 0.1f, 1.0f) {}

void ValuePicker::ClearItems() {
    state = OPEN;
    dragging = false;
    items.Clear();
}

void ValuePicker::SetTitle(const char *text) {
    title = OwnedString(text);
    selected = -1;
}

void ValuePicker::AddItem(const char *text, void *user, bool current) {
    ValuePickerItem item;
    item.text = OwnedString(text);
    item.user = user;
    item.current = current;
    items.Add(item);
}

void ValuePicker::SelectItemByUser(void *user) {
    for (int i = 0; i < items.Count(); i++) {
        if (items[i].user == user) {
            selected = i;
            return;
        }
    }
}

ValuePickerItem *ValuePicker::GetSelectedItem() {
    if (selected < 0 || selected >= items.Count())
        return nullptr;
    return &items[selected];
}

void ValuePicker::Layout() {
    font = kv->GetFont(kConsoleFont);
    line_height = font ? (float)font->line_spacing : 0.0f;

    width = kv->GetTextWidth(font, "%s", title.IsNull() ? "" : title.Get());
    for (int i = 0; i < items.Count(); i++) {
        float item_width = kv->GetTextWidth(font, "%s", items[i].text.IsNull() ? "" : items[i].text.Get());
        if (item_width > width)
            width = item_width;
    }
    height = (float)(items.Count() + 1) * line_height + gap;

    const KvVideoParams &display = ProgramRecord()->parms;
    float room = (float)display.height - 4.0f * margin;
    scale = height > room && height > 0.0f ? room / height : 1.0f;
    width *= scale;
    height *= scale;
    line_height *= scale;

    // Pushed back onto the display; the right and bottom edges win on a display too small.
    if (position.x < 2.0f * margin)
        position.x = 2.0f * margin;
    if (position.y < 2.0f * margin)
        position.y = 2.0f * margin;
    if (position.x + width + 2.0f * margin > (float)display.width)
        position.x = (float)display.width - (width + 2.0f * margin);
    if (position.y + height + 2.0f * margin > (float)display.height)
        position.y = (float)display.height - (height + 2.0f * margin);
}

void ValuePicker::Update(float dt) {
    (void)dt;
    Layout();
    // The mouse itself: the cursors stand still while an open picker takes the events.
    Vector2 mouse = g_ScreenManager.GetMousePosition();
    hovered = IsInTitleBar(mouse.x, mouse.y);
}

void ValuePicker::Draw() {
    Layout();
    const float m = margin, h = line_height;
    const float x = position.x;
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetTextTransform(scale, scale, 0.0f);

    UseColour(background_colour, background_colour.a);
    kv->DrawRect(x - m, position.y - m, width + 2.0f * m, height + 2.0f * m);

    UseColour(title_bar_colour, title_bar_colour.a);
    kv->DrawRect(x - 2.0f * m, position.y - 2.0f * m, width + 4.0f * m, h + 2.0f * m);
    if (hovered) {
        kv->SetAlpha(1.0f);
        kv->DrawRect(x - 2.0f * m, position.y - 2.0f * m, width + 4.0f * m, h + 2.0f * m);
    }

    UseColour(title_text_colour, title_bar_colour.a);
    kv->DrawText(font, x, position.y, "%s", title.IsNull() ? "" : title.Get());
    float row_y = position.y + h + gap;

    for (int i = 0; i < items.Count(); i++) {
        ValuePickerItem &item = items[i];
        if (i == selected) {
            UseColour(item_text_colour, item_text_colour.a * 0.25f);
            kv->DrawRect(x, row_y - 2.0f, width, h);
        }
        const ColorRGBA &colour = item.current ? current_text_colour : item_text_colour;
        UseColour(colour, colour.a);
        kv->DrawText(font, x + 3.0f, row_y, "%s", item.text.IsNull() ? "" : item.text.Get());
        item.position = Vector2(x, row_y);
        row_y += h;
    }
    // What is drawn after the list expects plain text.
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
}

bool ValuePicker::HandleDrag(const KvEvent *event) {
    if (state != OPEN)
        return false;
    const KvPointerEvent &pointer = event->pointer;
    switch (event->type) {
    case KV_EVENT_POINTER_MOVE:
        if (dragging) {
            position.x += (float)(pointer.x - pointer.prev_x);
            position.y += (float)(pointer.y - pointer.prev_y);
            return true;
        }
        return IsInTitleBar((float)pointer.x, (float)pointer.y);
    case KV_EVENT_BUTTON_UP:
        dragging = false;
        return false;
    case KV_EVENT_BUTTON_DOWN:
        // Only the left button drags: any other click cancels the list, wherever it lands.
        if (!IsLeftButton(event) || !IsInTitleBar((float)pointer.x, (float)pointer.y))
            return false;
        dragging = true;
        grab = Vector2((float)pointer.x, (float)pointer.y);
        return true;
    default:
        return false;
    }
}

bool ValuePicker::OnInputEvent(const KvEvent *event) {
    if (!event || state != OPEN)
        return false;
    // Input may come before the first frame of a list just filled.
    Layout();
    if (HandleDrag(event))
        return true;

    bool move = event->type == KV_EVENT_POINTER_MOVE;
    bool press = event->type == KV_EVENT_BUTTON_DOWN;
    if (press && !IsLeftButton(event)) {
        state = CANCELLED;
        return true;
    }
    if (move || press) {
        const KvPointerEvent &pointer = event->pointer;
        if (!IsInBox((float)pointer.x, (float)pointer.y)) {
            if (press)
                state = CANCELLED;
            selected = -1;
            return false; // the owner may still use it
        }
        int row = GetRowAt(Vector2((float)pointer.x, (float)pointer.y));
        if (row >= 1)
            selected = row - 1;
        if (press)
            state = row >= 1 ? CHOSEN : CANCELLED;
        return true;
    }
    if (event->type != KV_EVENT_KEY_DOWN)
        return false;

    int count = items.Count();
    switch (event->key_code) {
    case KV_KEY_ESCAPE:
        state = CANCELLED;
        return true;
    case KV_KEY_UP:
        // An empty list has no row to wrap to.
        if (count > 0)
            selected = (selected + count - 1) % count;
        return true;
    case KV_KEY_DOWN:
        if (count > 0)
            selected = (selected + 1) % count;
        return true;
    case KV_KEY_RETURN:
        state = CHOSEN;
        return true;
    default:
        return false;
    }
}

int ValuePicker::GetRowAt(const Vector2 &point) const {
    // No line height (no console font) leaves no rows to hit.
    if (line_height <= 0.0f)
        return 0;
    if (point.x < position.x - margin || point.x > position.x + width + margin)
        return 0;
    float offset = (point.y - position.y - gap) / line_height;
    if (offset < 1.0f)
        return 0;
    int row = (int)offset;
    return row > items.Count() ? 0 : row;
}

bool ValuePicker::IsInTitleBar(float px, float py) const {
    return px >= position.x - margin && px <= position.x + width + margin &&
           py >= position.y - margin && py <= position.y + line_height + margin;
}

bool ValuePicker::IsInBox(float px, float py) const {
    return px >= position.x - margin && px <= position.x + width + margin &&
           py >= position.y - margin && py <= position.y + height + margin;
}
