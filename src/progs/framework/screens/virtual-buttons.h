// On-screen buttons pressed by pointer (up to eight, for touch screens) or by key: circles and
// rectangles placed in reference-screen units, drawn with an optional bitmap and outlined in
// developer mode. One global object, g_VirtualButtons, fed the input events and drawn by the
// screen manager; frame thread.
#pragma once

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

// Kinds of VirtualButton; any other value is never hit and never outlined.
enum : int32_t {
    VIRTUAL_BUTTON_CIRCLE = 0,
    VIRTUAL_BUTTON_RECTANGLE = 1,
};

// One button as a script placed it; pressed and released by the list that holds it.
class VirtualButton {
  public:
    // Released, placed in reference-screen units: a circle of that radius (scaled by the
    // uniform reference scale) or a rectangle of those half sizes (scaled by the reference
    // scales x and y); pressed also by the key of that code; drawn with the bitmap, or none.
    VirtualButton(int32_t kind, const char *name, float x, float y, float radius, float half_width,
                  float half_height, int32_t key_code, KvBitmap *bitmap);

    // Pressed by pointer or by key.
    bool IsPressed() const;
    bool IsPressedByPointer() const { return pressed_by_pointer_; }
    bool IsPressedByKey() const { return pressed_by_key_; }
    // Whether the point (screen pixels) lies strictly inside the button as placed on the virtual
    // screen by the screen manager's origin and reference scales.
    bool ContainsPoint(const Vector2 &point) const;
    // The button's centre on the screen.
    Vector2 GetScreenPosition() const;
    int32_t GetKind() const { return kind_; }
    const char *GetName() const { return name_.CStr(); }
    int32_t GetKeyCode() const { return key_code_; }

  private:
    // The list presses and releases its buttons, and draws them.
    friend class VirtualButtons;
    friend struct VirtualButtonTestAccess;

    int32_t kind_;
    OwnedString name_;
    bool pressed_by_pointer_;
    bool pressed_by_key_;
    float x_, y_;
    float radius_;
    float half_width_;
    float half_height_;
    int32_t key_code_;
    KvBitmap *bitmap_; // or null
};

class VirtualButtons {
  public:
    static const int POINTER_SLOTS = 8;

    struct PointerSlot {
        bool down;
        Vector2 position; // screen pixels
    };

    VirtualButtons();
    // Deletes the buttons it owns.
    ~VirtualButtons();
    VirtualButtons(const VirtualButtons &) = delete;
    VirtualButtons &operator=(const VirtualButtons &) = delete;

    // Appends a released button; the list owns it.
    VirtualButton *AddButton(int32_t kind, const char *name, float x, float y, float radius,
                             float half_width, float half_height, int32_t key_code,
                             KvBitmap *bitmap);
    // The first button of exactly that name; null for none or a null name.
    VirtualButton *FindButton(const char *name) const;
    // Whether the named button is pressed; false when there is none.
    bool IsButtonPressed(const char *name) const;
    // Every button released, both ways, and every pointer up.
    void Reset();
    // Keys press and release the buttons with their key code. A pointer event recomputes every
    // button from that pointer alone and answers true, also for an index outside the 8 slots,
    // which changes nothing. Other events: false.
    bool OnEvent(const KvEvent *event);
    // Every button in list order: its bitmap, and in developer mode its outline.
    void Draw();

    // The state of one pointer as the events left it; index within 0 .. POINTER_SLOTS - 1.
    const PointerSlot &GetPointer(int index) const { return pointers_[index]; }

  private:
    PointerSlot pointers_[POINTER_SLOTS];
    DynArray<VirtualButton *> buttons_;
};

extern VirtualButtons g_VirtualButtons;
