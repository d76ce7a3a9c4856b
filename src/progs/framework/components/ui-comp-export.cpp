// The base's lines of a component's export, in the order the UI files have always had them.
#include "components/ui-comp-export.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <cstddef>

#include "bitmap.h"
#include "components/ui-comp-factory.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp.h"
#include "korva-names.h"

namespace {

bool Differs(float a, float b) { return !(KV_Abs(a - b) < 1e-6f); }

// Angles too small to matter are written as 0.
float Tidy(float value) { return KV_Abs(value) < 1e-6f ? 0.0f : value; }

const char *Bool(bool value) { return value ? "true" : "false"; }

bool NonEmpty(const char *text) { return text && text[0]; }

} // namespace

void UIExportWriter::Printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0 || !buffer_.Reserve(buffer_.length + length + 1)) {
        failed_ = true;
    } else {
        vsnprintf(buffer_.data + buffer_.length, (size_t)length + 1, format, args);
        buffer_.length += length;
    }
    va_end(args);
}

void UIExportWriter::PropertyText(const char *property, const char *text) {
    Printf("SetProperty (\"%s\", \"%s\");\n", property, EscapeStringForLua(text ? text : "").Get());
}

void UIExportWriter::WriteComps(UIComp *const *comps, int count) {
    comps_ = comps;
    comp_count_ = count;
    waiting_.clear();
    for (current_ = 0; current_ < count; current_++) {
        comps[current_]->Export(*this);
        Printf("\n");
        WriteParentLinks(current_);
    }
    // Every parent waited for is in the list, so nothing is left here; were anything left, its
    // link is still written rather than lost.
    WriteParentLinks(count);
    comps_ = nullptr;
    comp_count_ = 0;
    current_ = -1;
}

int UIExportWriter::IndexOf(const UIComp *comp) const {
    for (int i = 0; i < comp_count_; i++)
        if (comps_[i] == comp)
            return i;
    return -1;
}

bool UIExportWriter::CanBeAddressed(const UIComp *comp) const {
    const char *name = comp->name;
    // Property paths are at most 255 characters; "/" starts a screen's path, ":" ends the name.
    if (!name || !name[0] || name[0] == '/' || strchr(name, ':') ||
        strlen(name) + strlen(":parent") > 255)
        return false;
    for (int i = 0; i < comp_count_; i++)
        if (KV_StrEqual(comps_[i]->name, name))
            return comps_[i] == comp;
    return false;
}

bool UIExportWriter::DefersParentLine(const UIComp *comp) {
    if (!comps_ || !comp->parent || IndexOf(comp->parent) <= current_)
        return false;
    if (!CanBeAddressed(comp)) {
        kv->Popup(KV_LOG_WARNING,
                  "UIExportWriter::WriteComps: '%s' comes before its parent '%s' and no property "
                  "path can name it; the link is written in its place, before the parent.\n",
                  comp->name ? comp->name : "", comp->parent->name ? comp->parent->name : "");
        return false;
    }
    waiting_.push_back(comp);
    return true;
}

void UIExportWriter::WriteParentLinks(int written) {
    bool wrote = false;
    for (size_t i = 0; i < waiting_.size();) {
        const UIComp *child = waiting_[i];
        int parent_index = IndexOf(child->parent);
        if (parent_index >= 0 && parent_index > written) {
            i++;
            continue;
        }
        OwnedString path = OwnedString::Format("%s:parent", child->name);
        Printf("SetProperty (\"%s\", \"%s\");\n", EscapeStringForLua(path.Get()).Get(),
               EscapeStringForLua(child->parent->name ? child->parent->name : "").Get());
        waiting_.erase(waiting_.begin() + (std::ptrdiff_t)i);
        wrote = true;
    }
    if (wrote)
        Printf("\n");
}

UIExportReference::UIExportReference(const UIComp *comp) : reference_(nullptr), own_(nullptr) {
    if (comp->template_comp && comp->template_comp->type == comp->type) {
        reference_ = comp->template_comp;
    } else {
        own_ = CreateUICompOfType(comp->type);
        reference_ = own_;
    }
}

UIExportReference::~UIExportReference() { delete own_; }

void UIComp::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
}

void UIComp::ExportBase(UIExportWriter &out, const UIComp &t) {
    out.Printf("CreateComp (\"%s\", \"%s\");\n", GetTypeAsString(type),
               EscapeStringForLua(name ? name : "").Get());
    OwnedString default_name = OwnedString::Format("Default%s", GetTypeAsString(type));
    if (template_comp && template_comp != GetUICompHost()->GetTemplateComp(default_name.Get()))
        out.PropertyText("inherit", template_comp->name);
    if (inherit_scale != t.inherit_scale)
        out.Printf("SetProperty (\"inherit_scale\", %s);\n", Bool(inherit_scale));
    if (required_features && !KV_StrEqual(required_features, t.required_features))
        out.PropertyText("required_features", required_features);
    if (localize != t.localize)
        out.Printf("SetProperty (\"localize\", %d);\n", localize ? 1 : 0);
    if (cache_mode != t.cache_mode)
        out.PropertyText("cache_mode", UICacheModeWord(cache_mode));
    if (visible != t.visible)
        out.Printf("SetProperty (\"visible\", %d);\n", visible ? 1 : 0);
    if (active != t.active)
        out.Printf("SetProperty (\"active\", %d);\n", active ? 1 : 0);
    if (hotkey != t.hotkey)
        out.PropertyText("hotkey", KeyCodeToName(hotkey));
    if (interactive != t.interactive)
        out.Printf("SetProperty (\"interactive\", %d);\n", interactive ? 1 : 0);
    if (Differs(expanded_hit_area, t.expanded_hit_area))
        out.Printf("SetProperty (\"expanded_hit_area\", %g);\n", expanded_hit_area);
    if (scale_type != t.scale_type)
        out.PropertyText("scale_type", UIScaleTypeWord(scale_type));
    if (blend_mode != t.blend_mode)
        out.PropertyText("blend_mode", UIBlendModeWord(blend_mode));
    if (pixel_filter != t.pixel_filter)
        out.PropertyText("pixel_filter", UIPixelFilterWord(pixel_filter));
    if (draw_mode != t.draw_mode)
        out.PropertyText("draw_mode", UIDrawModeWord(draw_mode));
    if (custom_draw != t.custom_draw)
        out.Printf("SetProperty (\"custom_draw\", %d);\n", custom_draw ? 1 : 0);
    if (control_mask != t.control_mask)
        out.PropertyText("control_mask", UIControlMaskWord(control_mask));
    // Tags are written whenever either side has some, without comparing them.
    if (tags && (NonEmpty(tags) || NonEmpty(t.tags)))
        out.PropertyText("tags", tags);
    if (parent && !out.DefersParentLine(this))
        out.PropertyText("parent", parent->name);
    if (screen_origin != t.screen_origin)
        out.PropertyText("screen_origin", UIScreenOriginWord(screen_origin));
    if (parent_anchor != t.parent_anchor)
        out.PropertyText("parent_anchor", UIAlignToWords(parent_anchor));
    // Without a parent both position types place alike; the file keeps the plain one.
    if (!parent && position_type == UICOMP_POSITION_RELATIVE_TO_SCREEN)
        position_type = UICOMP_POSITION_RELATIVE_TO_PARENT;
    if (position_type != t.position_type)
        out.PropertyText("position_type", UIPositionTypeWord(position_type));
    if (Differs(position.x, t.position.x) || Differs(position.y, t.position.y))
        out.Printf("SetProperty (\"position\", %g, %g);\n", position.x, position.y);
    if (Differs(position.z, t.position.z))
        out.Printf("SetProperty (\"position.z\", %g);\n", position.z);
    const float ColorRGBA::*channels[] = {&ColorRGBA::r, &ColorRGBA::g, &ColorRGBA::b,
                                          &ColorRGBA::a};
    const char *const channel_names[] = {"color.r", "color.g", "color.b", "color.a"};
    for (int i = 0; i < 4; i++)
        if (color.*channels[i] != t.color.*channels[i])
            out.Printf("SetProperty (\"%s\", %g);\n", channel_names[i], color.*channels[i]);
    if (Differs(angle.z, t.angle.z))
        out.Printf("SetProperty (\"angle\", %g);\n", Tidy(angle.z));
    if (Differs(angle.x, t.angle.x))
        out.Printf("SetProperty (\"angle.x\", %g);\n", Tidy(angle.x));
    if (Differs(angle.y, t.angle.y))
        out.Printf("SetProperty (\"angle.y\", %g);\n", Tidy(angle.y));
    if (scale != t.scale)
        out.Printf("SetProperty (\"scale\", %g);\n", scale);
    for (int i = 0; i < UICOMP_HANDLER_COUNT; i++)
        if (NonEmpty(handlers[i]))
            out.PropertyText(UICOMP_HANDLER_NAMES[i], handlers[i]);
    if (align != t.align)
        out.PropertyText("align", UIAlignToWords(align));
    if (bm_selector && bm_selector != t.bm_selector)
        out.PropertyText("bm_selector", GetExportBitmapName(bm_selector->name).Get());
}
