// The base's named properties: every setting a UI file may set on any component, and the values
// scripts may read back. The value arguments start at Lua index 2 (index 1 is the target name the
// UI binding was called with).
#include "components/ui-comp-properties.h"

#include "components/ui-comp-host.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp.h"
#include "korva-names.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"

namespace {

struct Word {
    const char *word;
    int value;
};

// The value of a word of the table; the fallback for any other word.
int FromWord(const Word *words, int count, const char *word, int fallback, bool *known = nullptr) {
    for (int i = 0; i < count; i++) {
        if (KV_StrEqual(word, words[i].word)) {
            if (known)
                *known = true;
            return words[i].value;
        }
    }
    if (known)
        *known = false;
    return fallback;
}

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
const Word kPositionTypes[] = {
    {"RELATIVE", UICOMP_POSITION_RELATIVE_TO_PARENT},
    {"RELATIVE_TO_PARENT", UICOMP_POSITION_RELATIVE_TO_PARENT},
    {"RELATIVE_TO_SCREEN", UICOMP_POSITION_RELATIVE_TO_SCREEN},
};
const Word kBlendModes[] = {{"ADDITIVE", KV_BLEND_ADDITIVE}, {"REPLACE", KV_BLEND_REPLACE}};
const Word kControlMasks[] = {{"PLAYER_1", 0}, {"PLAYER_2", 1}, {"PLAYER_3", 2}, {"PLAYER_4", 3}};

#define KV_COUNT(table) (int)(sizeof(table) / sizeof(table[0]))

// Number-valued properties stored in one float field.
struct NumberProperty {
    const char *name;
    float *(*field)(UIComp *);
    bool readable;
};

const NumberProperty kNumberProperties[] = {
    {"alpha", [](UIComp *c) { return &c->alpha; }, true},
    {"position.x", [](UIComp *c) { return &c->position.x; }, true},
    {"position.y", [](UIComp *c) { return &c->position.y; }, true},
    {"position.z", [](UIComp *c) { return &c->position.z; }, false},
    {"position_offset.x", [](UIComp *c) { return &c->position_offset.x; }, true},
    {"position_offset.y", [](UIComp *c) { return &c->position_offset.y; }, true},
    {"position_offset.z", [](UIComp *c) { return &c->position_offset.z; }, false},
    {"angle", [](UIComp *c) { return &c->angle.z; }, true},
    {"angle.z", [](UIComp *c) { return &c->angle.z; }, false},
    {"angle.x", [](UIComp *c) { return &c->angle.x; }, false},
    {"angle.y", [](UIComp *c) { return &c->angle.y; }, false},
    {"angle_offset", [](UIComp *c) { return &c->angle_offset.z; }, true},
    {"angle_offset.z", [](UIComp *c) { return &c->angle_offset.z; }, true},
    {"angle_offset.x", [](UIComp *c) { return &c->angle_offset.x; }, true},
    {"angle_offset.y", [](UIComp *c) { return &c->angle_offset.y; }, true},
    {"color.r", [](UIComp *c) { return &c->color.r; }, true},
    {"color.g", [](UIComp *c) { return &c->color.g; }, true},
    {"color.b", [](UIComp *c) { return &c->color.b; }, true},
    {"color.a", [](UIComp *c) { return &c->color.a; }, true},
    {"fading_akey", [](UIComp *c) { return &c->fading_akey; }, true},
    {"fading_time_multiplier", [](UIComp *c) { return &c->fading_time_multiplier; }, false},
    {"expanded_hit_area", [](UIComp *c) { return &c->expanded_hit_area; }, false},
};

// On/off properties: a flag reads a boolean or a number, a truth follows Lua's truth.
struct SwitchProperty {
    const char *name;
    bool *(*field)(UIComp *);
    bool lua_truth;
    bool readable;
};

const SwitchProperty kSwitchProperties[] = {
    {"active", [](UIComp *c) { return &c->active; }, false, true},
    {"visible", [](UIComp *c) { return &c->visible; }, false, true},
    {"interactive", [](UIComp *c) { return &c->interactive; }, false, false},
    {"fading", [](UIComp *c) { return &c->fading; }, false, true},
    {"custom_draw", [](UIComp *c) { return &c->custom_draw; }, false, false},
    {"inherit_scale", [](UIComp *c) { return &c->inherit_scale; }, true, false},
    {"inherit_angle", [](UIComp *c) { return &c->inherit_angle; }, true, false},
    {"snap_position_to_pixels", [](UIComp *c) { return &c->snap_position_to_pixels; }, true, false},
};

const char *const kScaleTypeList =
    "FIT_INSIDE_SCREEN,FIT_TO_COVER_SCREEN,STRETCH_TO_COVER_SCREEN,RELATIVE_TO_SCREEN_WIDTH,"
    "RELATIVE_TO_SCREEN_HEIGHT,RELATIVE_TO_SCREEN_SIZE,RELATIVE_TO_PARENT";

const char *Text(const char *text) { return text ? text : ""; }

int AnswerPair(UIPropAnswer &answer, const Vector2 &pair) {
    answer.Number(pair.x);
    answer.Number(pair.y);
    return 2;
}

} // namespace

float UIPropArgs::Number(int index) const { return KV_DoubleToFiniteFloat(Raw(index)); }

ColorRGBA UIPropArgs::Color(int index) const {
    return ColorRGBA(Number(index), Number(index + 1), Number(index + 2), Number(index + 3));
}

const char *UIPropArgs::CallingSetName() const {
    UICompSet *set = CallingSet();
    return set ? set->GetUISetName() : "unknown";
}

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
    if (flags == 0 && KV_StrContains(words, "CENTER"))
        flags = KV_ALIGN_CENTER;
    return flags;
}

const char *UIAlignToWords(int flags) {
    // Every combination of the four flags, built once.
    static const struct Table {
        char words[16][32];
        Table() {
            for (int f = 0; f < 16; f++) {
                char *w = words[f];
                w[0] = 0;
                if (f == 0)
                    KV_StrCopy(w, "TOPLEFT");
                if (f & KV_ALIGN_BOTTOM)
                    KV_StrAppend(w, "BOTTOM");
                if (f & KV_ALIGN_RIGHT)
                    KV_StrAppend(w, "RIGHT");
                // "CENTER" reads as both centres only when no other word is there.
                if (f == KV_ALIGN_CENTER) {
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
    return table.words[flags & 15];
}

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

const char *UIControlMaskWord(int control_mask) {
    static const char *const players[] = {"PLAYER_1", "PLAYER_2", "PLAYER_3", "PLAYER_4"};
    return control_mask >= 0 && control_mask <= 3 ? players[control_mask] : "PLAYER_ANY";
}

const char *UIScreenOriginWord(int screen_origin) {
    return screen_origin == UICOMP_ORIGIN_ACTUAL ? "ACTUAL" : "VIRTUAL";
}

const char *UIPositionTypeWord(int position_type) {
    return position_type == UICOMP_POSITION_RELATIVE_TO_SCREEN ? "RELATIVE_TO_SCREEN"
                                                               : "RELATIVE_TO_PARENT";
}

int UIComp::SetProperty(const char *property, const UIPropArgs &args) {
    if (!property)
        return -1;
    // Whatever it sets may move, show or hide the component and what hangs on it.
    UIChainPass::Invalidate();
    for (const NumberProperty &p : kNumberProperties) {
        if (KV_StrEqual(property, p.name)) {
            *p.field(this) = args.Number(0);
            return 0;
        }
    }
    for (const SwitchProperty &p : kSwitchProperties) {
        if (KV_StrEqual(property, p.name)) {
            *p.field(this) = p.lua_truth ? args.Truth(0) : args.Flag(0);
            return 0;
        }
    }
    for (int i = 0; i < UICOMP_HANDLER_COUNT; i++) {
        if (KV_StrEqual(property, UICOMP_HANDLER_NAMES[i])) {
            SetHandler(property, args.Text(0));
            return 0;
        }
    }
    if (KV_StrEqual(property, "name")) {
        SetName(args.Text(0));
    } else if (KV_StrEqual(property, "position")) {
        position.x = args.Number(0);
        position.y = args.Number(1);
    } else if (KV_StrEqual(property, "position_offset")) {
        position_offset.x = args.Number(0);
        position_offset.y = args.Number(1);
    } else if (KV_StrEqual(property, "scale") || KV_StrEqual(property, "scale_multiplier")) {
        (KV_StrEqual(property, "scale") ? scale : scale_multiplier) = args.Number(0);
        UpdateSize();
        UpdateDynamicScale();
    } else if (KV_StrEqual(property, "color")) {
        float a = color.a;
        color = args.Color(0);
        if (args.IsNone(3))
            color.a = a;
    } else if (KV_StrEqual(property, "tags")) {
        ReplaceHeapText(&tags, args.Text(0));
    } else if (KV_StrEqual(property, "required_features")) {
        ReplaceHeapText(&required_features, args.Text(0));
        features_present = g_FeatureManager.CheckFeatureList(required_features);
    } else if (KV_StrEqual(property, "width")) {
        width = (float)args.Whole(0);
    } else if (KV_StrEqual(property, "height")) {
        height = (float)args.Whole(0);
    } else if (KV_StrEqual(property, "localize")) {
        localize = args.Whole(0) != 0;
    } else if (KV_StrEqual(property, "draw_mode")) {
        bool known;
        draw_mode = (int16_t)FromWord(kDrawModes, KV_COUNT(kDrawModes), args.Text(0),
                                      UICOMP_DRAW_NORMAL, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "Draw mode '%s' is not supported. Supported modes are NORMAL, "
                      "MIRRORED_HORIZONTAL and MIRRORED_VERTICAL.",
                      Text(args.Text(0)));
    } else if (KV_StrEqual(property, "blend_mode")) {
        blend_mode = FromWord(kBlendModes, KV_COUNT(kBlendModes), args.Text(0), 0);
    } else if (KV_StrEqual(property, "pixel_filter")) {
        pixel_filter = KV_StrEqual(args.Text(0), "POINT") ? KV_FILTER_POINT : KV_FILTER_LINEAR;
    } else if (KV_StrEqual(property, "control_mask")) {
        control_mask =
            (int16_t)FromWord(kControlMasks, KV_COUNT(kControlMasks), args.Text(0), -1);
    } else if (KV_StrEqual(property, "screen_origin")) {
        screen_origin =
            KV_StrEqual(args.Text(0), "VIRTUAL") ? UICOMP_ORIGIN_VIRTUAL : UICOMP_ORIGIN_ACTUAL;
    } else if (KV_StrEqual(property, "scale_type")) {
        const char *word = args.Text(0);
        bool known;
        scale_type = FromWord(kScaleTypes, KV_COUNT(kScaleTypes), word,
                              UICOMP_SCALE_RELATIVE_TO_PARENT, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "In '%s' unknown scale type '%s' for '%s'.\nPossible values are: %s",
                      args.CallingSetName(), Text(word), Text(name), kScaleTypeList);
        else if (scale_type == UICOMP_SCALE_ACTUAL_SIZE && IsDeveloperMode())
            kv->Popup(KV_LOG_WARNING,
                      "Using deprecating scale type '%s' for UI component '%s' in '%s'.\n",
                      Text(word), Text(name), args.CallingSetName());
    } else if (KV_StrEqual(property, "position_type")) {
        const char *word = args.Text(0);
        bool known;
        position_type = FromWord(kPositionTypes, KV_COUNT(kPositionTypes), word,
                                 UICOMP_POSITION_RELATIVE_TO_PARENT, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "GetPositionTypeFromString::Unknown position type '%s'. Defaulting to "
                      "RELATIVE_TO_PARENT.",
                      Text(word));
    } else if (KV_StrEqual(property, "cache_mode")) {
        const char *word = args.Text(0);
        bool known;
        cache_mode = (int16_t)FromWord(kCacheModes, KV_COUNT(kCacheModes), word,
                                       UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, &known);
        if (!known)
            kv->Popup(KV_LOG_WARNING,
                      "Cache mode '%s' is not supported. Supported modes are e.g. 'PRELOAD' and "
                      "'LOAD_ON_ENTER_RELEASE_ON_LEAVE'.",
                      Text(word));
    } else if (KV_StrEqual(property, "align")) {
        align = UIAlignFromWords(args.Text(0));
    } else if (KV_StrEqual(property, "parent_anchor")) {
        parent_anchor = (int16_t)UIAlignFromWords(args.Text(0));
    } else if (KV_StrEqual(property, "parent")) {
        const char *parent_name = args.Text(0);
        UICompHost *host = GetUICompHost();
        UICompSet *set = args.CallingSet();
        UIComp *found = set ? set->FindComp(parent_name) : nullptr;
        UICompSet *last = host->GetLastCreateCompUISet();
        const char *last_name = last ? last->GetUISetName() : "";
        if (found == this) {
            parent = nullptr;
            kv->Popup(KV_LOG_WARNING,
                      "Component %s/%s is trying to parent itself. Setting null parent instead.\n",
                      Text(last_name), Text(name));
        } else if (!found) {
            parent = nullptr;
            kv->Popup(KV_LOG_WARNING, "Missing parent '%s' for %s/%s.\n", Text(parent_name),
                      Text(last_name), Text(name));
        } else {
            UIParentChange change = SetParent(found);
            if (change == UIParentChange::CYCLE)
                kv->Popup(KV_LOG_WARNING,
                          "Component %s/%s is trying to parent its own descendant '%s'. Setting "
                          "null parent instead.\n",
                          Text(last_name), Text(name), Text(parent_name));
            // One warning a file: a file that nests without end would otherwise raise one for
            // each component past the limit.
            if (change == UIParentChange::TOO_DEEP && set->FirstDeepChainRefusal())
                kv->Popup(KV_LOG_WARNING,
                          "Component %s/%s would hang more than %d parents deep under '%s'; "
                          "such chains are refused (here and further on in the file) and the "
                          "component has no parent.\n",
                          Text(set->GetUISetName()), Text(name), UICOMP_MAX_PARENT_DEPTH,
                          Text(parent_name));
        }
    } else if (KV_StrEqual(property, "inherit")) {
        ApplyTemplate(args.Text(0));
    } else if (KV_StrEqual(property, "hotkey")) {
        const char *key = args.Text(0);
        hotkey = KeyNameToCode(key);
        if (hotkey == 0)
            kv->Popup(KV_LOG_WARNING, "Unknown hotkey '%s' for UI component '%s' in '%s'.\n",
                      Text(key), Text(name), args.CallingSetName());
    } else if (KV_StrEqual(property, "snd_over")) {
        snd_over = kv->GetSound(args.Text(0));
    } else if (KV_StrEqual(property, "snd_press")) {
        snd_press = kv->GetSound(args.Text(0));
    } else if (KV_StrEqual(property, "snd_release")) {
        snd_release = kv->GetSound(args.Text(0));
    } else if (KV_StrEqual(property, "bm_selector")) {
        bm_selector = kv->LoadBitmap(args.Text(0), KV_CACHE_HW_DATA);
    } else if (KV_StrEqual(property, "user_string")) {
        user_string.Set(args.Text(0));
    } else {
        return -1;
    }
    return 0;
}

int UIComp::GetProperty(const char *property, UIPropAnswer &answer) {
    if (!property)
        return 0;
    for (const NumberProperty &p : kNumberProperties) {
        if (p.readable && KV_StrEqual(property, p.name)) {
            answer.Number(*p.field(this));
            return 1;
        }
    }
    for (const SwitchProperty &p : kSwitchProperties) {
        if (p.readable && KV_StrEqual(property, p.name)) {
            answer.Boolean(*p.field(this));
            return 1;
        }
    }
    if (KV_StrEqual(property, "position"))
        return AnswerPair(answer, Vector2(position.x, position.y));
    if (KV_StrEqual(property, "position_offset"))
        return AnswerPair(answer, Vector2(position_offset.x, position_offset.y));
    if (KV_StrEqual(property, "static_position"))
        return AnswerPair(answer, GetStaticPosition());
    if (KV_StrEqual(property, "name")) {
        answer.Text(Text(name));
    } else if (KV_StrEqual(property, "scale")) {
        answer.Number(scale);
    } else if (KV_StrEqual(property, "tags")) {
        answer.Text(Text(tags));
    } else if (KV_StrEqual(property, "width")) {
        answer.Integer(KV_FloatToInt32(width));
    } else if (KV_StrEqual(property, "height")) {
        answer.Integer(KV_FloatToInt32(height));
    } else if (KV_StrEqual(property, "scale_type")) {
        answer.Text(UIScaleTypeWord(scale_type));
    } else if (KV_StrEqual(property, "position_type")) {
        answer.Text(UIPositionTypeWord(position_type));
    } else if (KV_StrEqual(property, "cache_mode")) {
        answer.Text(UICacheModeWord(cache_mode));
    } else if (KV_StrEqual(property, "align")) {
        answer.Text(UIAlignToWords(align));
    } else if (KV_StrEqual(property, "parent")) {
        answer.Text(parent ? Text(parent->name) : "");
    } else if (KV_StrEqual(property, "user_string")) {
        answer.Text(Text(user_string.Get()));
    } else if (KV_StrEqual(property, "time_cursor_over")) {
        answer.Number(time_cursor_over);
    } else if (KV_StrEqual(property, "time_cursor_locked")) {
        answer.Number(time_cursor_locked);
    } else if (KV_StrEqual(property, "static_position.x")) {
        answer.Number(GetStaticPosition().x);
    } else if (KV_StrEqual(property, "static_position.y")) {
        answer.Number(GetStaticPosition().y);
    } else if (KV_StrEqual(property, "aligned_position.x")) {
        answer.Number(GetAlignedPosition().x);
    } else if (KV_StrEqual(property, "aligned_position.y")) {
        answer.Number(GetAlignedPosition().y);
    } else if (KV_StrEqual(property, "is_in_view")) {
        answer.Boolean(IsInView());
    } else if (KV_StrEqual(property, "dynamic_scale")) {
        answer.Number(dynamic_scale);
    } else if (KV_StrEqual(property, "static_alpha")) {
        answer.Text(OwnedString::Format("%g", GetStaticAlpha()).Get());
    } else {
        return 0;
    }
    return 1;
}

int UIComp::ReportUnknownProperty(const char *class_name, const char *operation,
                                  const char *property) {
    kv->Popup(KV_LOG_WARNING, "%s::%s: Unknown Property '%s'\n", class_name, operation,
              Text(property));
    return 0;
}

int UIComp::ReportUnknownSetProperty(const char *class_name, const char *property) const {
    kv->Popup(KV_LOG_WARNING, "%s::SetProperty: Unknown Property '%s' for UIComp '%s'\n",
              class_name, Text(property), Text(name));
    return 0;
}

int UIComp::SetKindProperty(const char *class_name, const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    return result >= 0 ? result : ReportUnknownProperty(class_name, "SetProperty", property);
}

int UIComp::GetKindProperty(const char *class_name, const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    return count > 0 ? count : ReportUnknownProperty(class_name, "GetProperty", property);
}
