// What the component base asks of a kind to set, read, copy and export it: the kind's property
// table and bitmap slots, and the few things that are its own (names outside the tables, fields a
// template gives beyond them, lines after them). The base does the protocol once (ui-comp.cpp,
// ui-comp-properties.cpp, ui-comp-export.cpp); a kind describes itself with one constant of
// UICompKindTables<Kind> beside its tables and hands it to the base's constructor. Frame thread,
// like the components.
#pragma once

#include <cstddef>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp.h"

// The kind as the base sees it. Every kind has one for the whole run (a constant of its file).
class UICompKind {
  public:
    UICompType Type() const { return type_; }
    // "UICompButton" ...: what the unknown-name warning names.
    const char *ClassName() const { return class_name_; }

    // A fresh component of the kind.
    virtual UIComp *Make() const = 0;
    // A name of the kind's set: true when the kind took it.
    virtual bool Set(UIComp &comp, const char *property, const UIPropArgs &args) const = 0;
    // A name of the kind's read: how many values it answered, or -1 when the kind does not read
    // that name (the caller warns).
    virtual int Get(const UIComp &comp, const char *property, UIPropAnswer &answer) const = 0;
    // What a template of the kind gives beyond the base's settings.
    virtual void Copy(UIComp &comp, const UIComp &from) const = 0;
    // The kind's lines of a UI file, after the base's.
    virtual void Export(UIExportWriter &out, const UIComp &comp, const UIComp &reference) const = 0;
    // The kind's bitmap slots loaded (UICOMP_RESOURCES_LOAD) or released with the screen.
    virtual void Manage(UIComp &comp, int action) const = 0;
    // The names of the kind's table, in its order (UIPropTable::NameAt).
    virtual int NameCount() const = 0;
    virtual const char *NameAt(int index) const = 0;

  protected:
    constexpr UICompKind(UICompType type, const char *class_name)
        : type_(type), class_name_(class_name) {}
    // Never destroyed through the base: the kinds' descriptions are constants.
    ~UICompKind() = default;

  private:
    UICompType type_;
    const char *class_name_;
};

// A stretch of a kind's export: bitmap slots or table entries, from `first` on, `count` of them
// (-1: to the end). A kind whose slot lines and table lines interleave lists its stretches.
struct UIExportStretch {
    bool slots;
    int first;
    int count;
};

// A kind described by its tables. Its own functions, each optional:
//   Setting:  a name outside the tables the kind takes (true when it took it);
//   Getting:  a name the tables do not read: how many values it answered, or -1 for a name
//             that is none of the kind's (the unknown-name warning follows);
//   Copying:  what a template gives beyond the tables' fields;
//   Writing:  lines after the tables';
//   Ordered:  the order of the export where slots and table interleave;
//   KeepingOwnOnCopy: a template leaves the table's fields as they are (a clone still takes
//             them: CopyTables).
template <class Kind> class UICompKindTables final : public UICompKind {
  public:
    using SetFn = bool (*)(Kind &comp, const char *property, const UIPropArgs &args);
    using GetFn = int (*)(const Kind &comp, const char *property, UIPropAnswer &answer);
    using CopyFn = void (*)(Kind &comp, const Kind &from);
    using WriteFn = void (*)(UIExportWriter &out, const Kind &comp, const Kind &reference);

    constexpr UICompKindTables(const UIPropTable<Kind> &props,
                               const UIBitmapSlots<Kind> *slots = nullptr)
        : UICompKind(Kind::TYPE, Kind::CLASS_NAME), props_(&props), slots_(slots) {}

    constexpr UICompKindTables Setting(SetFn set) const {
        return With(&UICompKindTables::set_, set);
    }
    constexpr UICompKindTables Getting(GetFn get) const {
        return With(&UICompKindTables::get_, get);
    }
    constexpr UICompKindTables Copying(CopyFn copy) const {
        return With(&UICompKindTables::copy_, copy);
    }
    constexpr UICompKindTables Writing(WriteFn write) const {
        return With(&UICompKindTables::write_, write);
    }
    template <size_t N>
    constexpr UICompKindTables Ordered(const UIExportStretch (&order)[N]) const {
        return With(&UICompKindTables::order_, &order[0])
            .With(&UICompKindTables::order_count_, (int)N);
    }
    constexpr UICompKindTables KeepingOwnOnCopy() const {
        return With(&UICompKindTables::copies_table_, false);
    }

    // The table's fields of one component copied into another, whatever KeepingOwnOnCopy says.
    void CopyTables(Kind &comp, const Kind &from) const { props_->Copy(comp, from); }

    UIComp *Make() const override { return new Kind(); }

    bool Set(UIComp &comp, const char *property, const UIPropArgs &args) const override {
        Kind &k = static_cast<Kind &>(comp);
        if (props_->Set(k, property, args) || (slots_ && slots_->Set(k, property, args)))
            return true;
        return set_ && set_(k, property, args);
    }

    int Get(const UIComp &comp, const char *property, UIPropAnswer &answer) const override {
        const Kind &k = static_cast<const Kind &>(comp);
        if (slots_ && slots_->Get(k, property, answer))
            return 1;
        int count = props_->Get(k, property, answer);
        if (count > 0)
            return count;
        return get_ ? get_(k, property, answer) : -1;
    }

    void Copy(UIComp &comp, const UIComp &from) const override {
        Kind &k = static_cast<Kind &>(comp);
        const Kind &t = static_cast<const Kind &>(from);
        if (slots_)
            slots_->Copy(k, t);
        if (copies_table_)
            props_->Copy(k, t);
        if (copy_)
            copy_(k, t);
    }

    void Export(UIExportWriter &out, const UIComp &comp, const UIComp &reference) const override {
        const Kind &k = static_cast<const Kind &>(comp);
        const Kind &t = static_cast<const Kind &>(reference);
        if (order_) {
            for (int i = 0; i < order_count_; i++)
                ExportStretch(out, k, t, order_[i]);
        } else {
            ExportStretch(out, k, t, UIExportStretch{true, 0, -1});
            ExportStretch(out, k, t, UIExportStretch{false, 0, -1});
        }
        if (write_)
            write_(out, k, t);
    }

    void Manage(UIComp &comp, int action) const override {
        if (slots_)
            slots_->Manage(static_cast<Kind &>(comp), action);
    }

    int NameCount() const override { return props_->Count(); }
    const char *NameAt(int index) const override { return props_->NameAt(index); }

  private:
    template <class T> constexpr UICompKindTables With(T UICompKindTables::*field, T value) const {
        UICompKindTables k = *this;
        k.*field = value;
        return k;
    }

    void ExportStretch(UIExportWriter &out, const Kind &k, const Kind &t,
                       const UIExportStretch &stretch) const {
        if (!stretch.slots)
            props_->Export(out, k, t, stretch.first, stretch.count);
        else if (slots_)
            slots_->Export(out, k, t, stretch.first, stretch.count);
    }

    const UIPropTable<Kind> *props_;
    const UIBitmapSlots<Kind> *slots_;
    SetFn set_ = nullptr;
    GetFn get_ = nullptr;
    CopyFn copy_ = nullptr;
    WriteFn write_ = nullptr;
    const UIExportStretch *order_ = nullptr;
    int order_count_ = 0;
    bool copies_table_ = true;
};
