// The named properties of a kind as one table: each with the type of its value, the field that
// holds it and how the UI file writes it. SetProperty, GetProperty, CopyFrom and Export walk the
// table instead of spelling each name again; a property that does more than store its value (a
// text that is translated, a font that resizes) brings its own functions. The values come and go
// through UIPropArgs and UIPropAnswer, so the table knows nothing of who set them. Frame thread,
// like the components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components/ui-comp-export.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp.h"
#include "font.h"
#include "managers/held-resources.h"

enum class UIPropType : uint8_t {
    NUMBER,  // float, one number
    WHOLE,   // int32_t, a whole number
    FLAG,    // bool: a boolean, or a number that is true when not zero
    TRUTH,   // bool: nil and false are false, anything else true
    PAIR,    // Vector2, two numbers
    COLOR,   // ColorRGBA, four numbers
    ALIGN,   // int32_t align flags, as words
    FONT,    // KvFont *, by name
    AXIS,    // one axis of a Vector3, one number
    CHANNEL, // one channel of a ColorRGBA, one number
    CUSTOM,  // the entry's own functions
};

// How Export writes a value that is not the reference's.
enum class UIPropExport : uint8_t {
    NONE,   // never written
    PLAIN,  // %g for numbers, %d for whole numbers, true/false for flags, words, texts
    QUOTED, // the number as a string: "%g", "%d"; a flag as "1" or "0"
    FIXED,  // %f
    DIGIT,  // a flag as 1 or 0
    NEAR,   // %g, when it differs by more than a millionth
    TIDY,   // as NEAR, a value within a millionth of 0 written as 0
    // A number as %d, its fraction dropped.
    TRUNCATED,
};

enum : uint8_t {
    UI_PROP_READABLE = 1, // GetProperty answers it
    UI_PROP_NO_COPY = 2,  // CopyFrom leaves it alone
    UI_PROP_RESIZES = 4,  // setting it runs UpdateSize
};

template <class Kind> struct UIProp {
    const char *name = nullptr;
    UIPropType type = UIPropType::CUSTOM;
    UIPropExport export_as = UIPropExport::NONE;
    uint8_t flags = 0;
    // The field, by type.
    float Kind::*number = nullptr;
    int32_t Kind::*whole = nullptr;
    bool Kind::*flag = nullptr;
    Vector2 Kind::*pair = nullptr;
    ColorRGBA Kind::*color = nullptr;
    KvFont *Kind::*font = nullptr;
    Vector3 Kind::*vector = nullptr;
    float Vector3::*axis = nullptr;
    float ColorRGBA::*channel = nullptr;
    // What a CUSTOM entry does (any may be null), and what any entry does instead of the common
    // rule where one is given.
    void (*set)(Kind &comp, const UIPropArgs &args) = nullptr;
    void (*get)(const Kind &comp, UIPropAnswer &answer) = nullptr;
    void (*copy)(Kind &comp, const Kind &from) = nullptr;
    void (*write)(UIExportWriter &out, const Kind &comp, const Kind &reference) = nullptr;

    static constexpr UIProp Number(const char *name, float Kind::*field, UIPropExport export_as,
                                   uint8_t flags = 0) {
        return Field(name, UIPropType::NUMBER, field, export_as, flags);
    }
    static constexpr UIProp Whole(const char *name, int32_t Kind::*field, UIPropExport export_as,
                                  uint8_t flags = 0) {
        return Field(name, UIPropType::WHOLE, field, export_as, flags);
    }
    static constexpr UIProp Flag(const char *name, bool Kind::*field, UIPropExport export_as,
                                 uint8_t flags = 0) {
        return Field(name, UIPropType::FLAG, field, export_as, flags);
    }
    static constexpr UIProp Truth(const char *name, bool Kind::*field, UIPropExport export_as,
                                  uint8_t flags = 0) {
        return Field(name, UIPropType::TRUTH, field, export_as, flags);
    }
    static constexpr UIProp Pair(const char *name, Vector2 Kind::*field, UIPropExport export_as,
                                 uint8_t flags = 0) {
        return Field(name, UIPropType::PAIR, field, export_as, flags);
    }
    static constexpr UIProp Color(const char *name, ColorRGBA Kind::*field, UIPropExport export_as,
                                  uint8_t flags = 0) {
        return Field(name, UIPropType::COLOR, field, export_as, flags);
    }
    static constexpr UIProp Align(const char *name, int32_t Kind::*field, UIPropExport export_as,
                                  uint8_t flags = 0) {
        return Field(name, UIPropType::ALIGN, field, export_as, flags);
    }
    static constexpr UIProp Axis(const char *name, Vector3 Kind::*field, float Vector3::*axis,
                                 UIPropExport export_as, uint8_t flags = 0) {
        UIProp p = Named(name, UIPropType::AXIS, export_as, flags);
        p.vector = field;
        p.axis = axis;
        return p;
    }
    static constexpr UIProp Channel(const char *name, ColorRGBA Kind::*field,
                                    float ColorRGBA::*channel, UIPropExport export_as,
                                    uint8_t flags = 0) {
        UIProp p = Named(name, UIPropType::CHANNEL, export_as, flags);
        p.color = field;
        p.channel = channel;
        return p;
    }
    // A font set through the kind's setter (which may resize it); read and written by name.
    static constexpr UIProp Font(const char *name, KvFont *Kind::*field,
                                 void (*set)(Kind &, const UIPropArgs &), uint8_t flags = 0) {
        UIProp p = Named(name, UIPropType::FONT, UIPropExport::PLAIN, flags);
        p.font = field;
        p.set = set;
        return p;
    }
    static constexpr UIProp Custom(const char *name, void (*set)(Kind &, const UIPropArgs &),
                                   void (*get)(const Kind &, UIPropAnswer &),
                                   void (*copy)(Kind &, const Kind &),
                                   void (*write)(UIExportWriter &, const Kind &, const Kind &),
                                   uint8_t flags = 0) {
        UIProp p = Named(name, UIPropType::CUSTOM, UIPropExport::PLAIN, flags);
        p.set = set;
        p.get = get;
        p.copy = copy;
        p.write = write;
        if (get)
            p.flags |= UI_PROP_READABLE;
        return p;
    }

    // The entry with its own way of taking the value.
    constexpr UIProp Setting(void (*set_value)(Kind &, const UIPropArgs &)) const {
        UIProp p = *this;
        p.set = set_value;
        return p;
    }
    // The entry with its own answer; it is readable.
    constexpr UIProp Getting(void (*get_value)(const Kind &, UIPropAnswer &)) const {
        UIProp p = *this;
        p.get = get_value;
        p.flags |= UI_PROP_READABLE;
        return p;
    }
    // The entry with its own way of copying.
    constexpr UIProp Copying(void (*copy_value)(Kind &, const Kind &)) const {
        UIProp p = *this;
        p.copy = copy_value;
        return p;
    }
    // The entry with its own export line.
    constexpr UIProp Writing(void (*write_line)(UIExportWriter &, const Kind &,
                                                const Kind &)) const {
        UIProp p = *this;
        p.write = write_line;
        return p;
    }

  private:
    template <class T>
    static constexpr UIProp Field(const char *name, UIPropType type, T Kind::*field,
                                  UIPropExport export_as, uint8_t flags) {
        UIProp p = Named(name, type, export_as, flags);
        p.Point(field);
        return p;
    }
    constexpr void Point(float Kind::*field) { number = field; }
    constexpr void Point(int32_t Kind::*field) { whole = field; }
    constexpr void Point(bool Kind::*field) { flag = field; }
    constexpr void Point(Vector2 Kind::*field) { pair = field; }
    constexpr void Point(ColorRGBA Kind::*field) { color = field; }

    static constexpr UIProp Named(const char *name, UIPropType type, UIPropExport export_as,
                                  uint8_t flags) {
        UIProp p;
        p.name = name;
        p.type = type;
        p.export_as = export_as;
        p.flags = flags;
        return p;
    }
};

template <class Kind> class UIPropTable {
  public:
    template <size_t N>
    constexpr UIPropTable(const UIProp<Kind> (&props)[N]) : props_(props), count_((int)N) {}

    // SetProperty of one of the table's names: true when it is one.
    bool Set(Kind &comp, const char *name, const UIPropArgs &args) const {
        const UIProp<Kind> *p = Find(name);
        if (!p || (p->type == UIPropType::CUSTOM && !p->set))
            return false;
        if (p->set)
            p->set(comp, args);
        else
            SetField(comp, *p, args);
        if (p->flags & UI_PROP_RESIZES)
            comp.UpdateSize();
        return true;
    }

    // GetProperty of a readable name: how many values were answered, 0 for another name.
    int Get(const Kind &comp, const char *name, UIPropAnswer &answer) const {
        const UIProp<Kind> *p = Find(name);
        if (!p || !(p->flags & UI_PROP_READABLE))
            return 0;
        if (!p->get)
            return GetField(comp, *p, answer);
        Counted counted(answer);
        p->get(comp, counted);
        return counted.count;
    }

    // Whether the name is one of the table's, readable or not: a kind whose set-only name reads
    // as nothing, without the unknown-name warning, asks this.
    bool Has(const char *name) const { return Find(name) != nullptr; }

    // The table's names in its order, for what walks every setting (the developer's tools, the
    // tests that set each one); null outside 0 .. Count() - 1.
    int Count() const { return count_; }
    const char *NameAt(int index) const {
        return index >= 0 && index < count_ ? props_[index].name : nullptr;
    }

    // CopyFrom: every field of the table, and what the custom entries copy, in table order.
    void Copy(Kind &comp, const Kind &from) const {
        for (int i = 0; i < count_; i++) {
            const UIProp<Kind> &p = props_[i];
            if (p.flags & UI_PROP_NO_COPY)
                continue;
            if (p.copy)
                p.copy(comp, from);
            else
                CopyField(comp, from, p);
        }
    }

    // Export of the entries from `first` on, `count` of them (all by default), in table order:
    // each value that is not the reference's, as the entry writes it.
    void Export(UIExportWriter &out, const Kind &comp, const Kind &reference, int first = 0,
                int count = -1) const {
        int end = count < 0 ? count_ : first + count;
        for (int i = first; i < end && i < count_; i++) {
            const UIProp<Kind> &p = props_[i];
            if (p.write)
                p.write(out, comp, reference);
            else if (p.export_as != UIPropExport::NONE)
                WriteField(out, comp, reference, p);
        }
    }

  private:
    // The answers of an entry's own function, counted on their way.
    struct Counted final : UIPropAnswer {
        explicit Counted(UIPropAnswer &to) : to(to) {}
        void Number(double value) override { to.Number(value), count++; }
        void Integer(long long value) override { to.Integer(value), count++; }
        void Boolean(bool value) override { to.Boolean(value), count++; }
        void Text(const char *value) override { to.Text(value), count++; }
        void Nil() override { to.Nil(), count++; }
        UIPropAnswer &to;
        int count = 0;
    };

    const UIProp<Kind> *Find(const char *name) const {
        for (int i = 0; i < count_; i++)
            if (KV_StrEqual(name, props_[i].name))
                return &props_[i];
        return nullptr;
    }

    // The number a NUMBER, AXIS or CHANNEL entry names.
    static float *Float(Kind &comp, const UIProp<Kind> &p) {
        if (p.type == UIPropType::AXIS)
            return &((comp.*p.vector).*p.axis);
        if (p.type == UIPropType::CHANNEL)
            return &((comp.*p.color).*p.channel);
        return &(comp.*p.number);
    }
    static const float *Float(const Kind &comp, const UIProp<Kind> &p) {
        return Float(const_cast<Kind &>(comp), p);
    }

    static void SetField(Kind &comp, const UIProp<Kind> &p, const UIPropArgs &args) {
        switch (p.type) {
        case UIPropType::NUMBER:
        case UIPropType::AXIS:
        case UIPropType::CHANNEL:
            *Float(comp, p) = args.Number(0);
            break;
        case UIPropType::WHOLE:
            comp.*p.whole = args.Whole(0);
            break;
        case UIPropType::FLAG:
            comp.*p.flag = args.Flag(0);
            break;
        case UIPropType::TRUTH:
            comp.*p.flag = args.Truth(0);
            break;
        case UIPropType::PAIR:
            comp.*p.pair = Vector2(args.Number(0), args.Number(1));
            break;
        case UIPropType::COLOR:
            comp.*p.color = args.Color(0);
            break;
        case UIPropType::ALIGN:
            comp.*p.whole = UIAlignFromWords(args.Text(0));
            break;
        case UIPropType::FONT:
            comp.*p.font = g_HeldResources.Font(args.Text(0));
            break;
        case UIPropType::CUSTOM:
            break;
        }
    }

    static int GetField(const Kind &comp, const UIProp<Kind> &p, UIPropAnswer &answer) {
        switch (p.type) {
        case UIPropType::NUMBER:
        case UIPropType::AXIS:
        case UIPropType::CHANNEL:
            answer.Number(*Float(comp, p));
            return 1;
        case UIPropType::WHOLE:
            answer.Integer(comp.*p.whole);
            return 1;
        case UIPropType::FLAG:
        case UIPropType::TRUTH:
            answer.Boolean(comp.*p.flag);
            return 1;
        case UIPropType::PAIR:
            answer.Number((comp.*p.pair).x);
            answer.Number((comp.*p.pair).y);
            return 2;
        case UIPropType::COLOR: {
            const ColorRGBA &c = comp.*p.color;
            answer.Number(c.r);
            answer.Number(c.g);
            answer.Number(c.b);
            answer.Number(c.a);
            return 4;
        }
        case UIPropType::ALIGN:
            answer.Text(UIAlignToWords(comp.*p.whole));
            return 1;
        case UIPropType::FONT: {
            const KvFont *font = comp.*p.font;
            answer.Text(font && font->name ? font->name : "");
            return 1;
        }
        case UIPropType::CUSTOM:
            break;
        }
        return 0;
    }

    static void CopyField(Kind &comp, const Kind &from, const UIProp<Kind> &p) {
        switch (p.type) {
        case UIPropType::NUMBER:
        case UIPropType::AXIS:
        case UIPropType::CHANNEL:
            *Float(comp, p) = *Float(from, p);
            break;
        case UIPropType::WHOLE:
        case UIPropType::ALIGN:
            comp.*p.whole = from.*p.whole;
            break;
        case UIPropType::FLAG:
        case UIPropType::TRUTH:
            comp.*p.flag = from.*p.flag;
            break;
        case UIPropType::PAIR:
            comp.*p.pair = from.*p.pair;
            break;
        case UIPropType::COLOR:
            comp.*p.color = from.*p.color;
            break;
        case UIPropType::FONT:
            comp.*p.font = from.*p.font;
            break;
        case UIPropType::CUSTOM:
            break;
        }
    }

    static void WriteField(UIExportWriter &out, const Kind &comp, const Kind &ref,
                           const UIProp<Kind> &p) {
        const char *name = p.name;
        bool quoted = p.export_as == UIPropExport::QUOTED;
        switch (p.type) {
        case UIPropType::NUMBER:
        case UIPropType::AXIS:
        case UIPropType::CHANNEL: {
            float value = *Float(comp, p), was = *Float(ref, p);
            bool near = p.export_as == UIPropExport::NEAR || p.export_as == UIPropExport::TIDY;
            if (near ? KV_Abs(value - was) < 1e-6f : value == was)
                return;
            if (p.export_as == UIPropExport::TIDY && KV_Abs(value) < 1e-6f)
                value = 0.0f;
            if (p.export_as == UIPropExport::FIXED)
                out.Printf("SetProperty (\"%s\", %f);\n", name, value);
            else if (p.export_as == UIPropExport::TRUNCATED)
                out.Printf("SetProperty (\"%s\", %d);\n", name, (int)value);
            else
                out.Printf(quoted ? "SetProperty (\"%s\", \"%g\");\n"
                                  : "SetProperty (\"%s\", %g);\n",
                           name, value);
            return;
        }
        case UIPropType::WHOLE:
            if (comp.*p.whole != ref.*p.whole)
                out.Printf(quoted ? "SetProperty (\"%s\", \"%d\");\n"
                                  : "SetProperty (\"%s\", %d);\n",
                           name, (int)(comp.*p.whole));
            return;
        case UIPropType::FLAG:
        case UIPropType::TRUTH: {
            bool value = comp.*p.flag;
            if (value == ref.*p.flag)
                return;
            if (quoted)
                out.Printf("SetProperty (\"%s\", \"%d\");\n", name, value ? 1 : 0);
            else if (p.export_as == UIPropExport::DIGIT)
                out.Printf("SetProperty (\"%s\", %d);\n", name, value ? 1 : 0);
            else
                out.Printf("SetProperty (\"%s\", %s);\n", name, value ? "true" : "false");
            return;
        }
        case UIPropType::PAIR: {
            const Vector2 &value = comp.*p.pair, &was = ref.*p.pair;
            if (value.x != was.x || value.y != was.y)
                out.Printf(quoted ? "SetProperty (\"%s\", \"%g\", \"%g\");\n"
                                  : "SetProperty (\"%s\", %g, %g);\n",
                           name, value.x, value.y);
            return;
        }
        case UIPropType::COLOR: {
            const ColorRGBA &value = comp.*p.color, &was = ref.*p.color;
            if (value.r != was.r || value.g != was.g || value.b != was.b || value.a != was.a)
                out.Printf("SetProperty (\"%s\", %g, %g, %g, %g);\n", name, value.r, value.g,
                           value.b, value.a);
            return;
        }
        case UIPropType::ALIGN:
            if (comp.*p.whole != ref.*p.whole)
                out.PropertyText(name, UIAlignToWords(comp.*p.whole));
            return;
        case UIPropType::FONT: {
            const KvFont *font = comp.*p.font;
            if (font && font != ref.*p.font)
                out.PropertyText(name, font->name);
            return;
        }
        case UIPropType::CUSTOM:
            return;
        }
    }

    const UIProp<Kind> *props_;
    int count_;
};

// The properties every component has (ui-comp-properties.cpp).
const UIPropTable<UIComp> &UICompBaseProperties();
