// The base's named properties: every setting a UI file may set on any component, and the values
// scripts may read back. The value arguments start at Lua index 2 (index 1 is the target name the
// UI binding was called with).
#include "components/ui-comp-properties.h"

#include <cmath>

#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp.h"
#include "korva-names.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"

namespace {

// One row of a lookup table that pairs a word of the UI files with the value stored for it.
// Several rows may share one value, which is how an alias is made.
struct Word {
    const char *word;
    int value;
};

// The value of a word of the table; the fallback for any other word.
int FromWord(const Word *words, int count, const char *word, int fallback, bool *known = nullptr) {
    // The scan goes from the top and the first match wins, so the order of the rows matters to
    // this function only if a word is listed twice.
    for (int i = 0; i < count; i++) {
        if (KV_StrEqual(word, words[i].word)) {
            if (known)
                *known = true;
            return words[i].value;
        }
    }
    // The result alone cannot show a miss, since the fallback is often also the value of a listed
    // word. Callers that want to warn pass `known`; the others take the fallback silently.
    if (known)
        *known = false;
    return fallback;
}

// UIScaleTypeWord indexes this table by the stored value, so the row order must follow the
// numbering of the constants, from 0 up to UICOMP_SCALE_RELATIVE_TO_PARENT. A new scale type needs
// its row at the matching place, or the export and scripts get the wrong word.
const Word kScaleTypes[] = {
    {"ACTUAL_SIZE", UICOMP_SCALE_ACTUAL_SIZE},
    {"FIT_INSIDE_SCREEN", UICOMP_SCALE_FIT_INSIDE_SCREEN},
    {"FIT_TO_COVER_SCREEN", UICOMP_SCALE_FIT_TO_COVER_SCREEN},
    {"FIT_TO_SCREEN_HEIGHT", UICOMP_SCALE_FIT_TO_SCREEN_HEIGHT},
    {"STRETCH_TO_COVER_SCREEN", UICOMP_SCALE_STRETCH_TO_COVER_SCREEN},
    {"RELATIVE_TO_SCREEN_WIDTH", UICOMP_SCALE_RELATIVE_TO_SCREEN_WIDTH},
    {"RELATIVE_TO_SCREEN_HEIGHT", UICOMP_SCALE_RELATIVE_TO_SCREEN_HEIGHT},
    {"RELATIVE_TO_SCREEN_SIZE", UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE},
    {"RELATIVE_TO_PARENT", UICOMP_SCALE_RELATIVE_TO_PARENT},
};
// "DEFAULT" is an alias that is only read. It stores the same value as
// LOAD_ON_ENTER_RELEASE_ON_LEAVE, and UICacheModeWord gives back that longer word.
const Word kCacheModes[] = {
    {"PRELOAD", UICOMP_CACHE_PRELOAD},
    {"LOAD_ON_ENTER", UICOMP_CACHE_LOAD_ON_ENTER},
    {"LOAD_ON_ENTER_RELEASE_ON_LEAVE", UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE},
    {"DEFAULT", UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE},
    {"IGNORE_LOADING", UICOMP_CACHE_IGNORE_LOADING},
};
const Word kDrawModes[] = {
    {"NORMAL", UICOMP_DRAW_NORMAL},
    {"MIRRORED_VERTICAL", UICOMP_DRAW_MIRRORED_VERTICAL},
    {"MIRRORED_HORIZONTAL", UICOMP_DRAW_MIRRORED_HORIZONTAL},
};
// "RELATIVE" is a short form of RELATIVE_TO_PARENT. UIPositionTypeWord answers with the long form,
// so a file read and written again changes its wording but not its meaning.
const Word kPositionTypes[] = {
    {"RELATIVE", UICOMP_POSITION_RELATIVE_TO_PARENT},
    {"RELATIVE_TO_PARENT", UICOMP_POSITION_RELATIVE_TO_PARENT},
    {"RELATIVE_TO_SCREEN", UICOMP_POSITION_RELATIVE_TO_SCREEN},
};
// "NORMAL" has no row here: the blend_mode setter reaches it through its fallback of 0.
const Word kBlendModes[] = {{"ADDITIVE", KV_BLEND_ADDITIVE}, {"REPLACE", KV_BLEND_REPLACE}};
// The values are player indexes from 0, one less than the number in the word. UIControlMaskWord
// holds the same four words in the same order, so the two lists must be changed together.
const Word kControlMasks[] = {{"PLAYER_1", 0}, {"PLAYER_2", 1}, {"PLAYER_3", 2}, {"PLAYER_4", 3}};

// Works on true arrays only. Given a pointer, sizeof would measure the pointer and the count would
// be wrong, which is why FromWord takes the count as an argument.
#define KV_COUNT(table) (int)(sizeof(table) / sizeof(table[0]))

// Used only in the text of the warning in SetScaleType. It is kept by hand apart from kScaleTypes,
// so a change to the table does not show up here by itself.
const char *const kScaleTypeList =
    "FIT_INSIDE_SCREEN,FIT_TO_COVER_SCREEN,STRETCH_TO_COVER_SCREEN,RELATIVE_TO_SCREEN_WIDTH,"
    "RELATIVE_TO_SCREEN_HEIGHT,RELATIVE_TO_SCREEN_SIZE,RELATIVE_TO_PARENT";

// Makes a possibly null text fit for a %s in a message or for an answer to a script.
const char *Text(const char *text) { return text ? text : ""; }

} // namespace

namespace {

// Brings a script's number into the range from -UI_PROP_NUMBER_LIMIT to UI_PROP_NUMBER_LIMIT.
// Infinities end up at the limit of their sign.
double WithinLimit(double value) {
    // Only NaN differs from itself. It is dealt with first because it compares false with both
    // bounds, so a clamp cannot be relied on to bring it into range.
    if (value != value)
        return 0.0;
    return KV_Clamp(value, -(double)UI_PROP_NUMBER_LIMIT, (double)UI_PROP_NUMBER_LIMIT);
}

} // namespace

// The limit is applied while the number is still a double, before it is narrowed to float.
float UIPropArgs::Number(int index) const { return (float)WithinLimit(Raw(index)); }

// Has the same limit as Number but stays a double, for values that would lose digits in a float.
double UIPropArgs::Exact(int index) const { return WithinLimit(Raw(index)); }

// Lets NaN and the infinities through, where Number would turn them into 0 or the limit. The test
// is made on the float, so a finite double too big for one, such as 1e39, counts as infinite and
// is passed on as infinity.
float UIPropArgs::NumberAsGiven(int index) const {
    float value = (float)Raw(index);
    return std::isfinite(value) ? (float)WithinLimit(value) : value;
}

// The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2. The limit has to come
// before the cast, because casting NaN or a number outside the range of int is undefined.
int UIPropArgs::Whole(int index) const { return (int)WithinLimit(Raw(index)); }

// Reads four arguments in a row starting at `index`: red, green, blue, opacity. It does not check
// whether the fourth was given; a caller for which it is optional has to do so, as the "color"
// entry does.
ColorRGBA UIPropArgs::Color(int index) const {
    return ColorRGBA(Number(index), Number(index + 1), Number(index + 2), Number(index + 3));
}

// Gives the warnings a name to print even when the call comes from no set.
const char *UIPropArgs::CallingSetName() const {
    UICompSet *set = CallingSet();
    return set ? set->GetUISetName() : "unknown";
}

// Searches for words anywhere in the text, so they may be joined or separated in any way:
// "BOTTOMRIGHT" and "RIGHT|BOTTOM" give the same flags. Top and left have no flag; "TOPLEFT"
// contains none of the words looked for and gives 0, as does an unknown text.
int UIAlignFromWords(const char *words) {
    int flags = 0;
    if (KV_StrContains(words, "BOTTOM"))
        flags |= KV_ALIGN_BOTTOM;
    if (KV_StrContains(words, "RIGHT"))
        flags |= KV_ALIGN_RIGHT;
    if (KV_StrContains(words, "VCENTER"))
        flags |= KV_ALIGN_VCENTER;
    if (KV_StrContains(words, "HCENTER"))
        flags |= KV_ALIGN_HCENTER;
    // "CENTER" is also part of "VCENTER" and "HCENTER", so it may only count when nothing else was
    // found; otherwise "VCENTER" alone would centre both ways. It follows that "BOTTOMCENTER"
    // gives just the bottom flag.
    if (flags == 0 && KV_StrContains(words, "CENTER"))
        flags = KV_ALIGN_CENTER;
    return flags;
}

// The inverse of UIAlignFromWords: the words of each row are chosen so that reading them gives the
// same flags again. The returned pointer is into a static table, so it stays valid and must not be
// freed.
const char *UIAlignToWords(int flags) {
    // Every combination of the four flags, built once.
    static const struct Table {
        // One row for each value of the four flags. The longest text is
        // "BOTTOMRIGHTVCENTERHCENTER" with 25 characters, which fits into 32 with its end mark; a
        // longer word or a fifth flag needs new sizes here.
        char words[16][32];
        Table() {
            for (int f = 0; f < 16; f++) {
                char *w = words[f];
                // Each row starts as an empty string, so that the appends below have an end to add
                // to.
                w[0] = 0;
                if (f == 0)
                    KV_StrCopy(w, "TOPLEFT");
                if (f & KV_ALIGN_BOTTOM)
                    KV_StrAppend(w, "BOTTOM");
                if (f & KV_ALIGN_RIGHT)
                    KV_StrAppend(w, "RIGHT");
                // "CENTER" reads as both centres only when no other word is there.
                if (f == KV_ALIGN_CENTER) {
                    // With another flag present the centres are spelled out instead. Bottom with
                    // both centres becomes "BOTTOMVCENTERHCENTER"; a "BOTTOMCENTER" would lose
                    // both centres when read back.
                    KV_StrAppend(w, "CENTER");
                } else {
                    if (f & KV_ALIGN_VCENTER)
                        KV_StrAppend(w, "VCENTER");
                    if (f & KV_ALIGN_HCENTER)
                        KV_StrAppend(w, "HCENTER");
                }
            }
        }
    } table;
    // The mask keeps the index within the 16 rows, and any higher bits are ignored.
    return table.words[flags & 15];
}

// The range check guards the table index. A value outside the table is answered as
// RELATIVE_TO_SCREEN_SIZE, while an unknown word in SetScaleType becomes RELATIVE_TO_PARENT.
const char *UIScaleTypeWord(int scale_type) {
    if (scale_type < 0 || scale_type > UICOMP_SCALE_RELATIVE_TO_PARENT)
        scale_type = UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE;
    return kScaleTypes[scale_type].word;
}

const char *UICacheModeWord(int cache_mode) {
    switch (cache_mode) {
    case UICOMP_CACHE_LOAD_ON_ENTER:
        return "LOAD_ON_ENTER";
    case UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE:
        return "LOAD_ON_ENTER_RELEASE_ON_LEAVE";
    case UICOMP_CACHE_IGNORE_LOADING:
        return "IGNORE_LOADING";
    // Covers UICOMP_CACHE_PRELOAD itself as well as values without a word of their own.
    default:
        return "PRELOAD";
    }
}

const char *UIDrawModeWord(int draw_mode) {
    switch (draw_mode) {
    case UICOMP_DRAW_MIRRORED_HORIZONTAL:
        return "MIRRORED_HORIZONTAL";
    case UICOMP_DRAW_MIRRORED_VERTICAL:
        return "MIRRORED_VERTICAL";
    default:
        return "NORMAL";
    }
}

// Any value other than the two named ones comes out as "NORMAL", and the blend_mode setter turns
// that word back into 0.
const char *UIBlendModeWord(int blend_mode) {
    switch (blend_mode) {
    case KV_BLEND_ADDITIVE:
        return "ADDITIVE";
    case KV_BLEND_REPLACE:
        return "REPLACE";
    default:
        return "NORMAL";
    }
}

const char *UIPixelFilterWord(int pixel_filter) {
    return pixel_filter == KV_FILTER_POINT ? "POINT" : "LINEAR";
}

// Any value outside 0 to 3 means no particular player. "PLAYER_ANY" is not in kControlMasks, so
// reading it gives the setter's fallback of -1, which comes back here as the same word.
const char *UIControlMaskWord(int control_mask) {
    static const char *const players[] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
    return control_mask >= 0 && control_mask <= 3 ? players[control_mask] : "PLAYER_ANY";
}

// The default lies on the other side from the setter's: an unexpected value is written as
// "VIRTUAL", while an unexpected word is read as actual.
const char *UIScreenOriginWord(int screen_origin) {
    return screen_origin == UICOMP_ORIGIN_ACTUAL ? "ACTUAL" : "VIRTUAL";
}

const char *UIPositionTypeWord(int position_type) {
    return position_type == UICOMP_POSITION_RELATIVE_TO_SCREEN ? "RELATIVE_TO_SCREEN"
                                                               : "RELATIVE_TO_PARENT";
}

// The base's entries and the functions they use; a friend of the component, as the entries set
// and read its private settings.
struct UICompBaseProps {

    using Prop = UIProp<UIComp>;

    // Treats null and "" alike, for fields where both mean that nothing is set.
    static bool NonEmpty(const char *text) { return text && text[0]; }

    // An unknown word is not ignored: the mode goes back to normal, whatever it was before, and a
    // warning tells the author of the file.
    static void SetDrawMode(UIComp &c, const UIPropArgs &args) {
        bool known;
        c.draw_mode_ = (int16_t)FromWord(kDrawModes, KV_COUNT(kDrawModes), args.Text(0),
                                         UICOMP_DRAW_NORMAL, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "Draw mode '%s' is not supported. Supported modes are NORMAL, "
                      "MIRRORED_HORIZONTAL and MIRRORED_VERTICAL.",
                      Text(args.Text(0)));
    }

    // An unknown word still changes the component, to RELATIVE_TO_PARENT. ACTUAL_SIZE is accepted
    // for files that use it, but draws a warning in developer mode.
    static void SetScaleType(UIComp &c, const UIPropArgs &args) {
        const char *word = args.Text(0);
        bool known;
        c.scale_type_ = FromWord(kScaleTypes, KV_COUNT(kScaleTypes), word,
                                 UICOMP_SCALE_RELATIVE_TO_PARENT, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "In '%s' unknown scale type '%s' for '%s'.\nPossible values are: %s",
                      args.CallingSetName(), Text(word), Text(c.name_), kScaleTypeList);
        else if (c.scale_type_ == UICOMP_SCALE_ACTUAL_SIZE && IsDeveloperMode())
            kv->Popup(KV_LOG_WARNING,
                      "Using deprecating scale type '%s' for UI component '%s' in '%s'.\n",
                      Text(word), Text(c.name_), args.CallingSetName());
    }

    // An unknown word overwrites the earlier type with RELATIVE_TO_PARENT and warns.
    static void SetPositionType(UIComp &c, const UIPropArgs &args) {
        const char *word = args.Text(0);
        bool known;
        c.position_type_ = FromWord(kPositionTypes, KV_COUNT(kPositionTypes), word,
                                    UICOMP_POSITION_RELATIVE_TO_PARENT, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "GetPositionTypeFromString::Unknown position type '%s'. Defaulting to "
                      "RELATIVE_TO_PARENT.",
                      Text(word));
    }

    // An unknown word gives the same mode as "DEFAULT", but with a warning.
    static void SetCacheMode(UIComp &c, const UIPropArgs &args) {
        const char *word = args.Text(0);
        bool known;
        c.cache_mode_ = (int16_t)FromWord(kCacheModes, KV_COUNT(kCacheModes), word,
                                          UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "Cache mode '%s' is not supported. Supported modes are e.g. 'PRELOAD' and "
                      "'LOAD_ON_ENTER_RELEASE_ON_LEAVE'.",
                      Text(word));
    }

    // Looks the parent up by name in the calling set at the moment of the call, so the parent has
    // to be findable there already. A call that belongs to no set finds nothing and ends as a
    // missing parent. Failing here leaves the component with no parent instead of its earlier one.
    static void SetParentByName(UIComp &c, const UIPropArgs &args) {
        const char *parent_name = args.Text(0);
        UICompSet *set = args.CallingSet();
        UIComp *found = set ? set->FindComp(parent_name) : nullptr;
        // Serves only the wording of the warnings; the search above uses the calling set.
        UICompSet *last = GetUICompHost()->GetLastCreateCompUISet();
        const char *last_name = last ? last->GetUISetName() : "";
        // The component can find itself by its own name. This is caught before SetParent so that
        // it gets its own message, apart from the one for longer loops.
        if (found == &c) {
            c.parent_ = nullptr;
            kv->Popup(KV_LOG_WARNING,
                      "Component %s/%s is trying to parent itself. Setting null parent instead.\n",
                      Text(last_name), Text(c.name_));
            return;
        }
        if (!found) {
            c.parent_ = nullptr;
            kv->Popup(KV_LOG_WARNING, "Missing parent '%s' for %s/%s.\n", Text(parent_name),
                      Text(last_name), Text(c.name_));
            return;
        }
        // From here on `found` is not null, which also means that `set` is not null; the warning
        // about deep chains relies on that.
        UIParentChange change = c.SetParent(found);
        if (change == UIParentChange::CYCLE)
            kv->Popup(KV_LOG_WARNING,
                      "Component %s/%s is trying to parent its own descendant '%s'. Setting "
                      "null parent instead.\n",
                      Text(last_name), Text(c.name_), Text(parent_name));
        // One warning a file: a file that nests without end would otherwise raise one for each
        // component past the limit.
        if (change == UIParentChange::TOO_DEEP && set->FirstDeepChainRefusal())
            kv->Popup(KV_LOG_WARNING,
                      "Component %s/%s would hang more than %d parents deep under '%s'; "
                      "such chains are refused (here and further on in the file) and the "
                      "component has no parent.\n",
                      Text(set->GetUISetName()), Text(c.name_), UICOMP_MAX_PARENT_DEPTH,
                      Text(parent_name));
    }

    // The code is stored before it is checked, so an unknown name leaves the component with hotkey
    // 0 and not with its earlier key.
    static void SetHotkey(UIComp &c, const UIPropArgs &args) {
        const char *key = args.Text(0);
        c.hotkey_ = KeyNameToCode(key);
        if (c.hotkey_ == 0)
            kv->Popup(KV_LOG_WARNING, "Unknown hotkey '%s' for UI component '%s' in '%s'.\n",
                      Text(key), Text(c.name_), args.CallingSetName());
    }

    // A size change of the scale settles the size and the dynamic scale again.
    static void Rescale(UIComp &c) {
        c.UpdateSize();
        c.UpdateDynamicScale();
    }

    // Gives two answers, x and then y, in the order in which the setter takes them. The z value
    // can only be set, through "position.z".
    static void AnswerPosition(const UIComp &c, UIPropAnswer &answer) {
        answer.Number(c.position_.x);
        answer.Number(c.position_.y);
    }

    // The handler's index is a template argument, so each handler gets functions of its own with
    // the index built in. They need no captured state, and one entry a handler in kProps is
    // enough.
    template <UICompHandler H> static void SetHandlerOf(UIComp &c, const UIPropArgs &args) {
        c.SetHandler(UICOMP_HANDLER_NAMES[H], args.Text(0));
    }
    // Also runs when the template has no such handler, unlike the copy of required_features, which
    // first checks that the template has something to give.
    template <UICompHandler H> static void CopyHandlerOf(UIComp &c, const UIComp &from) {
        ReplaceHeapText(&c.handlers_[H], from.handlers_[H]);
    }
    template <UICompHandler H>
    static void WriteHandlerOf(UIExportWriter &out, const UIComp &c, const UIComp &) {
        // The reference is not consulted: a handler is written whenever it has text, even if the
        // template has the same one.
        if (NonEmpty(c.handlers_[H]))
            out.PropertyText(UICOMP_HANDLER_NAMES[H], c.handlers_[H]);
    }
    // Ties the three functions above to the name from UICOMP_HANDLER_NAMES. There is no function
    // for reading, so the entry offers scripts none.
    template <UICompHandler H> static Prop Handler() {
        return Prop::Custom(UICOMP_HANDLER_NAMES[H], SetHandlerOf<H>, nullptr, CopyHandlerOf<H>,
                            WriteHandlerOf<H>);
    }

// A line of words for a setting that is not the reference's.
#define UI_WORDS_LINE(property, field, words)                                                      \
    [](UIExportWriter &out, const UIComp &c, const UIComp &t) {                                    \
        if (c.field != t.field)                                                                    \
            out.PropertyText(property, words(c.field));                                            \
    }

    // Every property of every component. In the order of the export (the lines the UI files have
    // always had); the properties that are never written follow. What CopyFrom takes from a
    // template is all but the entries marked UI_PROP_NO_COPY.
    static inline const Prop kProps[] = {
    Prop::Custom(
        "inherit", [](UIComp &c, const UIPropArgs &args) { c.ApplyTemplate(args.Text(0)); },
        nullptr, nullptr,
        [](UIExportWriter &out, const UIComp &c, const UIComp &) {
            // The name of the type's default template is "Default" followed by the type's own
            // word. A component that hangs on that template gets no "inherit" line; only a
            // different template is worth one.
            OwnedString default_name = OwnedString::Format(
                "Default%s", UIComp::GetTypeAsString(c.type_));
            // Compares the templates themselves, not their names.
            if (c.template_comp_ &&
                c.template_comp_ != GetUICompHost()->GetTemplateComp(default_name.Get()))
                out.PropertyText("inherit", c.template_comp_->name_);
        }),
    Prop::Truth("inherit_scale", &UIComp::inherit_scale_, UIPropExport::PLAIN),
    Prop::Custom(
        "required_features",
        [](UIComp &c, const UIPropArgs &args) {
            // The list and the result of checking it belong together. The text is stored first
            // because the check reads it from the field; whoever changes the list must renew
            // features_present_ as well.
            ReplaceHeapText(&c.required_features_, args.Text(0));
            c.features_present_ = g_FeatureManager.CheckFeatureList(c.required_features_);
        },
        nullptr,
        // A template without a list leaves the component's own.
        [](UIComp &c, const UIComp &from) {
            if (from.required_features_) {
                ReplaceHeapText(&c.required_features_, from.required_features_);
                // Takes over the template's result along with its list, without checking the
                // features again.
                c.features_present_ = from.features_present_;
            }
        },
        [](UIExportWriter &out, const UIComp &c, const UIComp &t) {
            // A component without a list writes nothing, even if the reference has one.
            if (c.required_features_ && !KV_StrEqual(c.required_features_, t.required_features_))
                out.PropertyText("required_features", c.required_features_);
        }),
    Prop::Flag("localize", &UIComp::localize_, UIPropExport::DIGIT)
        .Setting([](UIComp &c, const UIPropArgs &args) { c.localize_ = args.Whole(0) != 0; }),
    Prop::Custom("cache_mode", SetCacheMode,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     // Answers with the word and not the number, so that a script can pass it
                     // straight back to the setter. A mode set as "DEFAULT" reads as
                     // LOAD_ON_ENTER_RELEASE_ON_LEAVE.
                     answer.Text(UICacheModeWord(c.cache_mode_));
                 },
                 [](UIComp &c, const UIComp &from) { c.cache_mode_ = from.cache_mode_; },
                 UI_WORDS_LINE("cache_mode", cache_mode_, UICacheModeWord)),
    Prop::Flag("visible", &UIComp::visible_, UIPropExport::DIGIT, UI_PROP_READABLE),
    Prop::Flag("active", &UIComp::active_, UIPropExport::DIGIT, UI_PROP_READABLE),
    Prop::Whole("hotkey", &UIComp::hotkey_, UIPropExport::PLAIN)
        .Setting(SetHotkey)
        .Writing(UI_WORDS_LINE("hotkey", hotkey_, KeyCodeToName)),
    Prop::Flag("interactive", &UIComp::interactive_, UIPropExport::DIGIT),
    Prop::Number("expanded_hit_area", &UIComp::expanded_hit_area_, UIPropExport::NEAR),
    Prop::Whole("scale_type", &UIComp::scale_type_, UIPropExport::PLAIN)
        .Setting(SetScaleType)
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            answer.Text(UIScaleTypeWord(c.scale_type_));
        })
        .Writing(UI_WORDS_LINE("scale_type", scale_type_, UIScaleTypeWord)),
    Prop::Whole("blend_mode", &UIComp::blend_mode_, UIPropExport::PLAIN)
        .Setting([](UIComp &c, const UIPropArgs &args) {
            // No warning is raised here: "NORMAL" is not in the table and takes the same way
            // through the fallback as a misspelled word, so the two cannot be told apart.
            c.blend_mode_ = FromWord(kBlendModes, KV_COUNT(kBlendModes), args.Text(0), 0);
        })
        .Writing(UI_WORDS_LINE("blend_mode", blend_mode_, UIBlendModeWord)),
    Prop::Whole("pixel_filter", &UIComp::pixel_filter_, UIPropExport::PLAIN)
        .Setting([](UIComp &c, const UIPropArgs &args) {
            // Only the exact word "POINT" gives point filtering; everything else is linear,
            // without a warning.
            c.pixel_filter_ =
                KV_StrEqual(args.Text(0), "POINT") ? KV_FILTER_POINT : KV_FILTER_LINEAR;
        })
        .Writing(UI_WORDS_LINE("pixel_filter", pixel_filter_, UIPixelFilterWord)),
    Prop::Custom("draw_mode", SetDrawMode, nullptr,
                 [](UIComp &c, const UIComp &from) { c.draw_mode_ = from.draw_mode_; },
                 UI_WORDS_LINE("draw_mode", draw_mode_, UIDrawModeWord)),
    Prop::Flag("custom_draw", &UIComp::custom_draw_, UIPropExport::DIGIT),
    // The kinds that are played by one player take it from their templates themselves.
    Prop::Custom(
        "control_mask",
        [](UIComp &c, const UIPropArgs &args) {
            // "PLAYER_3" stores 2. "PLAYER_ANY" and unknown words store -1, which needs a signed
            // field.
            c.control_mask_ =
                (int16_t)FromWord(kControlMasks, KV_COUNT(kControlMasks), args.Text(0), -1);
        },
        nullptr, nullptr, UI_WORDS_LINE("control_mask", control_mask_, UIControlMaskWord)),
    // Tags are written whenever either side has some, without comparing them.
    Prop::Custom(
        "tags", [](UIComp &c, const UIPropArgs &args) { ReplaceHeapText(&c.tags_, args.Text(0)); },
        [](const UIComp &c, UIPropAnswer &answer) { answer.Text(Text(c.tags_)); },
        [](UIComp &c, const UIComp &from) {
            // A template with an empty list and one with none are treated alike, and in both cases
            // the component's own tags are replaced too.
            ReplaceHeapText(&c.tags_, NonEmpty(from.tags_) ? from.tags_ : nullptr);
        },
        [](UIExportWriter &out, const UIComp &c, const UIComp &t) {
            // A list that is empty but not null is written if the reference has tags: with "" here
            // and "a" there, the line comes out with an empty text, so that reading the file
            // clears what the template brought. A null list is never written.
            if (c.tags_ && (NonEmpty(c.tags_) || NonEmpty(t.tags_)))
                out.PropertyText("tags", c.tags_);
        }),
    Prop::Custom(
        "parent", SetParentByName,
        [](const UIComp &c, UIPropAnswer &answer) {
            // Answers "" both for no parent and for a parent without a name.
            answer.Text(c.parent_ ? Text(c.parent_->name_) : "");
        },
        nullptr,
        [](UIExportWriter &out, const UIComp &c, const UIComp &) {
            // The writer can hold back the line for a component; it is then skipped here. The
            // order matters because SetParentByName looks the name up at once when the file is
            // read.
            if (c.parent_ && !out.DefersParentLine(&c))
                out.PropertyText("parent", c.parent_->name_);
        }),
    Prop::Custom(
        "screen_origin",
        [](UIComp &c, const UIPropArgs &args) {
            // Only the exact word "VIRTUAL" gives the virtual origin; any other text means actual.
            c.screen_origin_ = KV_StrEqual(args.Text(0), "VIRTUAL") ? UICOMP_ORIGIN_VIRTUAL
                                                                   : UICOMP_ORIGIN_ACTUAL;
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.screen_origin_ = from.screen_origin_; },
        UI_WORDS_LINE("screen_origin", screen_origin_, UIScreenOriginWord)),
    Prop::Custom(
        "parent_anchor",
        [](UIComp &c, const UIPropArgs &args) {
            c.parent_anchor_ = (int16_t)UIAlignFromWords(args.Text(0));
        },
        nullptr, nullptr, UI_WORDS_LINE("parent_anchor", parent_anchor_, UIAlignToWords)),
    Prop::Whole("position_type", &UIComp::position_type_, UIPropExport::PLAIN)
        .Setting(SetPositionType)
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            answer.Text(UIPositionTypeWord(c.position_type_));
        })
        .Writing(UI_WORDS_LINE("position_type", position_type_, UIPositionTypeWord)),
    Prop::Custom(
        "position",
        [](UIComp &c, const UIPropArgs &args) {
            // Sets x and y and leaves z alone. The copy from a template takes the whole vector,
            // however, and that is why the entries for the single axes are marked UI_PROP_NO_COPY.
            c.position_.x = args.Number(0);
            c.position_.y = args.Number(1);
        },
        AnswerPosition, [](UIComp &c, const UIComp &from) { c.position_ = from.position_; },
        [](UIExportWriter &out, const UIComp &c, const UIComp &t) {
            // Both numbers are written as soon as one differs: (10, 5) against (12, 5) gives a
            // full line, while a difference of 0.0000001 gives none. The test is phrased as "not
            // smaller" so that a NaN, which fails every comparison, counts as different.
            if (!(KV_Abs(c.position_.x - t.position_.x) < 1e-6f) ||
                !(KV_Abs(c.position_.y - t.position_.y) < 1e-6f))
                out.Printf("SetProperty (\"position\", %g, %g);\n", c.position_.x, c.position_.y);
        }),
    Prop::Axis("position.z", &UIComp::position_, &Vector3::z, UIPropExport::NEAR, UI_PROP_NO_COPY),
    Prop::Channel("color.r", &UIComp::color_, &ColorRGBA::r, UIPropExport::PLAIN,
                  UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Channel("color.g", &UIComp::color_, &ColorRGBA::g, UIPropExport::PLAIN,
                  UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Channel("color.b", &UIComp::color_, &ColorRGBA::b, UIPropExport::PLAIN,
                  UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Channel("color.a", &UIComp::color_, &ColorRGBA::a, UIPropExport::PLAIN,
                  UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("angle", &UIComp::angle_, &Vector3::z, UIPropExport::TIDY,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("angle.x", &UIComp::angle_, &Vector3::x, UIPropExport::TIDY, UI_PROP_NO_COPY),
    Prop::Axis("angle.y", &UIComp::angle_, &Vector3::y, UIPropExport::TIDY, UI_PROP_NO_COPY),
    Prop::Number("scale", &UIComp::scale_, UIPropExport::PLAIN, UI_PROP_READABLE)
        .Setting([](UIComp &c, const UIPropArgs &args) {
            // The field must be set before Rescale, which gets only the component and no new
            // number.
            c.scale_ = args.Number(0);
            Rescale(c);
        }),
    Handler<UICOMP_HANDLER_ON_LOAD>(),
    Handler<UICOMP_HANDLER_ON_CLICK>(),
    Handler<UICOMP_HANDLER_ON_ENTER>(),
    Handler<UICOMP_HANDLER_ON_LEAVE>(),
    Handler<UICOMP_HANDLER_ON_DRAW>(),
    Handler<UICOMP_HANDLER_ON_UPDATE>(),
    Prop::Align("align", &UIComp::align_, UIPropExport::PLAIN, UI_PROP_READABLE),
    Prop::Custom(
        "bm_selector",
        [](UIComp &c, const UIPropArgs &args) {
            // The bitmap is loaded as soon as the property is set. A copy from a template takes
            // over the loaded bitmap and loads nothing.
            c.bm_selector_ = kv->LoadBitmap(args.Text(0), KV_CACHE_HW_DATA);
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.bm_selector_ = from.bm_selector_; },
        [](UIExportWriter &out, const UIComp &c, const UIComp &t) {
            // Compares the bitmaps, not their names. A component without one writes nothing, even
            // if the reference has one.
            if (c.bm_selector_ && c.bm_selector_ != t.bm_selector_)
                out.PropertyText("bm_selector",
                                 UIComp::GetExportBitmapName(c.bm_selector_->name).Get());
        }),

    // Never written.
    Prop::Custom(
        "name", [](UIComp &c, const UIPropArgs &args) { c.SetName(args.Text(0)); },
        [](const UIComp &c, UIPropAnswer &answer) { answer.Text(Text(c.name_)); }, nullptr,
        nullptr),
    Prop::Number("alpha", &UIComp::alpha_, UIPropExport::NONE, UI_PROP_READABLE),
    Prop::Axis("position.x", &UIComp::position_, &Vector3::x, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("position.y", &UIComp::position_, &Vector3::y, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Custom(
        "position_offset",
        [](UIComp &c, const UIPropArgs &args) {
            // As with "position", z stays as it is and has its own entry.
            c.position_offset_.x = args.Number(0);
            c.position_offset_.y = args.Number(1);
        },
        nullptr, nullptr, nullptr)
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            answer.Number(c.position_offset_.x);
            answer.Number(c.position_offset_.y);
        }),
    Prop::Axis("position_offset.x", &UIComp::position_offset_, &Vector3::x, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("position_offset.y", &UIComp::position_offset_, &Vector3::y, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("position_offset.z", &UIComp::position_offset_, &Vector3::z, UIPropExport::NONE,
               UI_PROP_NO_COPY),
    Prop::Axis("angle.z", &UIComp::angle_, &Vector3::z, UIPropExport::NONE, UI_PROP_NO_COPY),
    Prop::Axis("angle_offset", &UIComp::angle_offset_, &Vector3::z, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("angle_offset.z", &UIComp::angle_offset_, &Vector3::z, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("angle_offset.x", &UIComp::angle_offset_, &Vector3::x, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    Prop::Axis("angle_offset.y", &UIComp::angle_offset_, &Vector3::y, UIPropExport::NONE,
               UI_PROP_READABLE | UI_PROP_NO_COPY),
    // The fourth number is optional: without it the opacity stays.
    Prop::Custom(
        "color",
        [](UIComp &c, const UIPropArgs &args) {
            // Color replaces all four channels, so the opacity is saved beforehand and put back if
            // the fourth argument is missing. With an opacity of 0.5, the arguments 1, 0, 0 give
            // (1, 0, 0, 0.5), and 1, 0, 0, 1 give (1, 0, 0, 1).
            float a = c.color_.a;
            c.color_ = args.Color(0);
            if (args.IsNone(3))
                c.color_.a = a;
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.color_ = from.color_; }, nullptr),
    Prop::Number("scale_multiplier", &UIComp::scale_multiplier_, UIPropExport::NONE,
                 UI_PROP_NO_COPY)
        .Setting([](UIComp &c, const UIPropArgs &args) {
            // Stored first for the same reason as "scale": Rescale works from the fields.
            c.scale_multiplier_ = args.Number(0);
            Rescale(c);
        }),
    Prop::Number("width", &UIComp::width_, UIPropExport::NONE)
        .Setting([](UIComp &c, const UIPropArgs &args) { c.width_ = (float)args.Whole(0); })
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            // The field is a float, but scripts see a whole number on both sides: setting 10.7
            // stores 10.
            answer.Integer(KV_FloatToInt32(c.width_));
        }),
    Prop::Number("height", &UIComp::height_, UIPropExport::NONE)
        .Setting([](UIComp &c, const UIPropArgs &args) { c.height_ = (float)args.Whole(0); })
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            answer.Integer(KV_FloatToInt32(c.height_));
        }),
    Prop::Flag("fading", &UIComp::fading_, UIPropExport::NONE, UI_PROP_READABLE),
    Prop::Number("fading_akey", &UIComp::fading_akey_, UIPropExport::NONE, UI_PROP_READABLE),
    Prop::Number("fading_time_multiplier", &UIComp::fading_time_multiplier_, UIPropExport::NONE,
                 UI_PROP_NO_COPY),
    Prop::Truth("inherit_angle", &UIComp::inherit_angle_, UIPropExport::NONE),
    Prop::Truth("snap_position_to_pixels", &UIComp::snap_position_to_pixels_, UIPropExport::NONE),
    Prop::Custom(
        "snd_over",
        [](UIComp &c, const UIPropArgs &args) {
            // The name is turned into a sound when the property is set. A copy from a template
            // takes the sound found then, not the name; the two entries that follow work in the
            // same way.
            c.snd_over_ = g_HeldResources.Sound(args.Text(0));
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.snd_over_ = from.snd_over_; }, nullptr),
    Prop::Custom(
        "snd_press",
        [](UIComp &c, const UIPropArgs &args) {
            c.snd_press_ = g_HeldResources.Sound(args.Text(0));
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.snd_press_ = from.snd_press_; }, nullptr),
    Prop::Custom(
        "snd_release",
        [](UIComp &c, const UIPropArgs &args) {
            c.snd_release_ = g_HeldResources.Sound(args.Text(0));
        },
        nullptr, [](UIComp &c, const UIComp &from) { c.snd_release_ = from.snd_release_; },
        nullptr),
    Prop::Custom(
        "user_string", [](UIComp &c, const UIPropArgs &args) { c.user_string_.Set(args.Text(0)); },
        [](const UIComp &c, UIPropAnswer &answer) { answer.Text(Text(c.user_string_.Get())); },
        nullptr, nullptr),

    // Only read: what the component's place and state come to.
    Prop::Custom("static_position", nullptr, nullptr, nullptr, nullptr)
        .Getting([](const UIComp &c, UIPropAnswer &answer) {
            // One call serves both numbers, so a script that needs x and y does less work here
            // than by asking for "static_position.x" and "static_position.y", each of which works
            // the position out anew.
            Vector2 at = c.GetStaticPosition();
            answer.Number(at.x);
            answer.Number(at.y);
        }),
    Prop::Custom("static_position.x", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     answer.Number(c.GetStaticPosition().x);
                 },
                 nullptr, nullptr),
    Prop::Custom("static_position.y", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     answer.Number(c.GetStaticPosition().y);
                 },
                 nullptr, nullptr),
    Prop::Custom("aligned_position.x", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     answer.Number(c.GetAlignedPosition().x);
                 },
                 nullptr, nullptr),
    Prop::Custom("aligned_position.y", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     answer.Number(c.GetAlignedPosition().y);
                 },
                 nullptr, nullptr),
    Prop::Custom("is_in_view", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) { answer.Boolean(c.IsInView()); },
                 nullptr, nullptr),
    Prop::Custom("dynamic_scale", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) { answer.Number(c.dynamic_scale_); },
                 nullptr, nullptr),
    Prop::Custom("static_alpha", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     // The answer is a text and not a number, with at most six significant digits:
                     // a third reads as "0.333333". The temporary string that holds it lives only
                     // until the end of this statement.
                     answer.Text(OwnedString::Format("%g", c.GetStaticAlpha()).Get());
                 },
                 nullptr, nullptr),
    Prop::Custom("time_cursor_over", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) { answer.Number(c.time_cursor_over_); },
                 nullptr, nullptr),
    Prop::Custom("time_cursor_locked", nullptr,
                 [](const UIComp &c, UIPropAnswer &answer) {
                     answer.Number(c.time_cursor_locked_);
                 },
                 nullptr, nullptr),
};
};

#undef UI_WORDS_LINE

const UIPropTable<UIComp> &UICompBaseProperties() {
    // Built from kProps on the first call and kept from then on, so SetProperty and GetProperty
    // share one table.
    static const UIPropTable<UIComp> table(UICompBaseProps::kProps);
    return table;
}

// Returns 0 once the name has been dealt with, which includes an unknown name that was reported,
// and -1 only if the base does not take it and the component has no kind to ask.
int UIComp::SetProperty(const char *property, const UIPropArgs &args) {
    // Whatever it sets may move, show or hide the component and what hangs on it.
    UIChainPass::Invalidate();
    // The base is asked first, so a kind cannot take over a name that the base accepts.
    if (UICompBaseProperties().Set(*this, property, args))
        return 0;
    if (!kind_)
        return -1;
    if (!kind_->Set(*this, property, args))
        ReportUnknownProperty("SetProperty", property);
    return 0;
}

// Returns the number of values put into the answer. An unknown name is reported and gives 0;
// without a kind, the base's own result is returned as it is and nothing is reported.
int UIComp::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UICompBaseProperties().Get(*this, property, answer);
    // A result of 0 or less from the base sends the question on to the kind, if there is one.
    if (count > 0 || !kind_)
        return count;
    count = kind_->Get(*this, property, answer);
    // From the kind, 0 is a valid result and ends the search; only a negative count means that the
    // name is unknown.
    if (count >= 0)
        return count;
    ReportUnknownProperty("GetProperty", property);
    return 0;
}

// Needs a kind, as the message starts with its class name. Both callers have made sure of that
// before they get here.
void UIComp::ReportUnknownProperty(const char *operation, const char *property) const {
    kv->Popup(KV_LOG_WARNING, "%s::%s: Unknown Property '%s'\n", kind_->ClassName(), operation,
              Text(property));
}
