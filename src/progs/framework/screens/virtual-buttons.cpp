/*
 * Holds the state of the on-screen buttons and decides from input events which of them are
 * pressed. OnEvent writes two flags on a button, one for pointers and one for keys;
 * IsButtonPressed and Draw read them later without working anything out again. Hit testing and
 * drawing ask GetScreenSize at the moment of the call, so a changed screen moves the buttons at
 * once, while a pointer flag keeps its value until the next pointer event or Reset.
 */
#include "screens/virtual-buttons.h"

#include "draw.h"
#include "managers/program-record.h"
#include "screens/screen-size.h"

VirtualButtons g_VirtualButtons;

namespace {

// OnEvent reads event->pointer only after this test has passed, so a type added here must carry
// pointer data.
bool IsPointerEvent(int32_t type) {
    return type == KV_EVENT_BUTTON_DOWN || type == KV_EVENT_POINTER_MOVE ||
           type == KV_EVENT_BUTTON_UP;
}

} // namespace

VirtualButton::VirtualButton(int32_t kind, const char *name, float x, float y, float radius,
                             float half_width, float half_height, int32_t key_code,
                             KvBitmap *bitmap)
    : kind_(kind), pressed_by_pointer_(false), pressed_by_key_(false), x_(x), y_(y),
      radius_(radius), half_width_(half_width), half_height_(half_height), key_code_(key_code),
      bitmap_(bitmap) {
    name_.Set(name); // a null name stays null, so that no lookup finds it
}

// The flags stay separate so that letting go of the key does not release a button that a finger
// still holds, and the other way round.
bool VirtualButton::IsPressed() const { return pressed_by_pointer_ || pressed_by_key_; }

Vector2 VirtualButton::GetScreenPosition() const {
    const ScreenSize &size = GetScreenSize();
    // The origin is in screen pixels and is added after scaling: with an origin x of 100, a scale
    // of 2 and x_ = 50 the centre lies at 200.
    return size.origin + Vector2(x_ * size.reference_scale_x, y_ * size.reference_scale_y);
}

bool VirtualButton::ContainsPoint(const Vector2 &point) const {
    const ScreenSize &size = GetScreenSize();
    Vector2 offset = point - GetScreenPosition();
    switch (kind_) {
    case VIRTUAL_BUTTON_CIRCLE:
        // The uniform scale keeps the circle round when the x and y scales differ. With radius_ 40
        // and a scale of 0.5, a point 19.9 pixels away hits and one exactly 20 away misses; a
        // radius of 0 is never hit.
        return offset.Length() < size.reference_scale * radius_;
    case VIRTUAL_BUTTON_RECTANGLE:
        return KV_Abs(offset.x) < size.reference_scale_x * half_width_ &&
               KV_Abs(offset.y) < size.reference_scale_y * half_height_;
    default:
        return false;
    }
}

VirtualButtons::VirtualButtons() {
    // PointerSlot has no initial value for down, so it is set here for GetPointer to read before
    // the first event.
    for (PointerSlot &slot : pointers_) {
        slot.down = false;
        slot.position = Vector2(0.0f, 0.0f);
    }
}

// Pointers handed out by AddButton and FindButton end here. VirtualButton has no destructor that
// frees its bitmap, so bitmaps remain with whoever supplied them.
VirtualButtons::~VirtualButtons() { buttons_.DeleteAll(); }

VirtualButton *VirtualButtons::AddButton(int32_t kind, const char *name, float x, float y,
                                         float radius, float half_width, float half_height,
                                         int32_t key_code, KvBitmap *bitmap) {
    VirtualButton *button =
        new VirtualButton(kind, name, x, y, radius, half_width, half_height, key_code, bitmap);
    // Names are not checked for duplicates. A later button of the same name is still pressed and
    // drawn, but lookups by name stop at the earlier one.
    buttons_.Add(button);
    return button;
}

VirtualButton *VirtualButtons::FindButton(const char *name) const {
    if (!name)
        return nullptr;
    for (int i = 0; i < buttons_.Count(); i++)
        if (KV_StrEqual(buttons_[i]->name_.CStr(), name))
            return buttons_[i];
    return nullptr;
}

bool VirtualButtons::IsButtonPressed(const char *name) const {
    VirtualButton *button = FindButton(name);
    return button && button->IsPressed();
}

void VirtualButtons::Reset() {
    for (int i = 0; i < buttons_.Count(); i++) {
        buttons_[i]->pressed_by_pointer_ = false;
        buttons_[i]->pressed_by_key_ = false;
    }
    // Positions stay as they were. A finger held down across a reset presses nothing by moving,
    // because its slot counts as up until the next button-down event.
    for (PointerSlot &slot : pointers_)
        slot.down = false;
}

bool VirtualButtons::OnEvent(const KvEvent *event) {
    if (!event)
        return false;
    if (event->type == KV_EVENT_KEY_DOWN || event->type == KV_EVENT_KEY_UP) {
        bool down = event->type == KV_EVENT_KEY_DOWN;
        // The loop goes on after a match because several buttons may share one key code.
        for (int i = 0; i < buttons_.Count(); i++)
            if (buttons_[i]->key_code_ == event->key_code)
                buttons_[i]->pressed_by_key_ = down;
        return false;
    }
    if (!IsPointerEvent(event->type))
        return false;
    int index = event->pointer.index;
    if (index < 0 || index >= POINTER_SLOTS)
        return true;
    PointerSlot &slot = pointers_[index];
    slot.position = Vector2((float)event->pointer.x, (float)event->pointer.y);
    // A move leaves down unchanged: a mouse passing over with no button held presses nothing,
    // while a pointer that went down elsewhere presses a button once it slides onto it.
    if (event->type == KV_EVENT_BUTTON_DOWN)
        slot.down = true;
    else if (event->type == KV_EVENT_BUTTON_UP)
        slot.down = false;
    // Each pointer event decides every button from its own pointer alone: a second finger moving
    // off its button releases the first finger's button too.
    bool up = event->type == KV_EVENT_BUTTON_UP;
    for (int i = 0; i < buttons_.Count(); i++)
        buttons_[i]->pressed_by_pointer_ =
            !up && slot.down && buttons_[i]->ContainsPoint(slot.position);
    return true;
}

void VirtualButtons::Draw() {
    const ScreenSize &size = GetScreenSize();
    float s = size.reference_scale;
    bool outlines = IsDeveloperMode();
    for (int i = 0; i < buttons_.Count(); i++) {
        const VirtualButton &button = *buttons_[i];
        Vector2 at = button.GetScreenPosition();
        // Repeated for each button because the outline code below changes colour and alpha, which
        // must not carry over to the next bitmap.
        KV_ResetDrawState();
        // The bitmap takes the uniform scale for rectangles too, whereas their outline and hit
        // area follow the x and y scales separately.
        if (button.bitmap_)
            kv->DrawBitmapRS(button.bitmap_, at.x, at.y, 0.0f, s);
        if (!outlines)
            continue;
        bool circle = button.kind_ == VIRTUAL_BUTTON_CIRCLE;
        if (!circle && button.kind_ != VIRTUAL_BUTTON_RECTANGLE)
            continue;
        if (button.IsPressed()) {
            kv->SetColor(0.0f, 0.8f, 0.0f);
            kv->SetAlpha(0.8f);
        } else {
            kv->SetColor(1.0f, 1.0f, 1.0f);
            kv->SetAlpha(0.4f);
        }
        if (circle) {
            KV_DrawCircle(at.x, at.y, s * button.radius_, 1.0f);
        } else {
            // The rectangle is stored as a centre and half sizes but drawn from its corner with
            // full sizes: a centre of 100 and a half width of 30 at scale 2 give a left edge of 40
            // and a width of 120.
            float half_width = button.half_width_ * size.reference_scale_x;
            float half_height = button.half_height_ * size.reference_scale_y;
            kv->DrawRect(at.x - half_width, at.y - half_height, 2.0f * half_width,
                         2.0f * half_height);
        }
    }
}
