// The bitmaps of a kind as one table: each slot with the property that names its bitmap. The
// kinds that show bitmaps in several states (button, check box, slider, edit box, list box) load
// and release, copy, set, read and export them through it, so the loops exist once. Frame thread,
// like the components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp.h"

// What a slot does beyond the common rule (ReplaceBitmap by the property, loaded and released with
// the screen's resources, copied from templates, exported when it is not the template's).
enum : uint8_t {
    UI_SLOT_RESIZES = 1,   // setting it runs UpdateSize
    UI_SLOT_READABLE = 2,  // GetProperty answers its bitmap's name ("" without one)
    UI_SLOT_UNMANAGED = 4, // ManageResources leaves it alone
    UI_SLOT_BY_NAME = 8,   // set to LoadCompBitmap of the name, and kept when none is returned
};

template <class Kind> struct UIBitmapSlot {
    const char *property;
    KvBitmap *Kind::*field;
    uint8_t flags;
};

template <class Kind> class UIBitmapSlots {
  public:
    template <size_t N>
    constexpr UIBitmapSlots(const UIBitmapSlot<Kind> (&slots)[N]) : slots_(slots), count_(N) {}

    // ManageResources: every managed slot loaded or released, and after a load the size again.
    void Manage(Kind &comp, int action) const {
        for (int i = 0; i < count_; i++)
            if (!(slots_[i].flags & UI_SLOT_UNMANAGED))
                comp.ManageBitmap(comp.*slots_[i].field, action);
        if (action == UICOMP_RESOURCES_LOAD)
            comp.UpdateSize();
    }

    // CopyFrom: the template's bitmap records, without references of their own.
    void Copy(Kind &comp, const Kind &from) const {
        for (int i = 0; i < count_; i++)
            comp.*slots_[i].field = from.*slots_[i].field;
    }

    // SetProperty of a slot's property: true when the name is one of them.
    bool Set(Kind &comp, const char *property, const UIPropArgs &args) const {
        const UIBitmapSlot<Kind> *slot = Find(property);
        if (!slot)
            return false;
        const char *bitmap_name = args.Text(0);
        if (slot->flags & UI_SLOT_BY_NAME) {
            if (KvBitmap *found = comp.LoadCompBitmap(bitmap_name, false))
                comp.*slot->field = found;
        } else {
            comp.ReplaceBitmap(&(comp.*slot->field), bitmap_name);
        }
        if (slot->flags & UI_SLOT_RESIZES)
            comp.UpdateSize();
        return true;
    }

    // GetProperty of a readable slot: its bitmap's name answered, true.
    bool Get(const Kind &comp, const char *property, UIPropAnswer &answer) const {
        const UIBitmapSlot<Kind> *slot = Find(property);
        if (!slot || !(slot->flags & UI_SLOT_READABLE))
            return false;
        const KvBitmap *bitmap = comp.*slot->field;
        answer.Text(bitmap && bitmap->name ? bitmap->name : "");
        return true;
    }

    // Export of the slots from `first` on, `count` of them (all by default), in table order: each
    // bitmap that is set and is not the reference's.
    void Export(UIExportWriter &out, const Kind &comp, const Kind &reference, int first = 0,
                int count = -1) const {
        int end = count < 0 ? count_ : first + count;
        for (int i = first; i < end && i < count_; i++) {
            const KvBitmap *bitmap = comp.*slots_[i].field;
            if (bitmap && bitmap != reference.*slots_[i].field)
                out.PropertyText(slots_[i].property,
                                 UIComp::GetExportBitmapName(bitmap->name).Get());
        }
    }

  private:
    const UIBitmapSlot<Kind> *Find(const char *property) const {
        for (int i = 0; i < count_; i++)
            if (KV_StrEqual(property, slots_[i].property))
                return &slots_[i];
        return nullptr;
    }

    const UIBitmapSlot<Kind> *slots_;
    int count_;
};
