// The lines of a component's export: the base's, in the order the UI files have always had them,
// then the kind's.
#include "components/ui-comp-export.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <cstddef>

#include "bitmap.h"
#include "components/ui-comp-factory.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp.h"
#include "korva-names.h"

void UIExportWriter::Printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    char *tail = length >= 0 ? buffer_.Extend(length) : nullptr;
    if (tail == nullptr)
        failed_ = true;
    else
        vsnprintf(tail, (size_t)length + 1, format, args);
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
    const char *name = comp->GetName();
    // Property paths are at most 255 characters; "/" starts a screen's path, ":" ends the name.
    if (!name || !name[0] || name[0] == '/' || strchr(name, ':') ||
        strlen(name) + strlen(":parent") > 255)
        return false;
    for (int i = 0; i < comp_count_; i++)
        if (KV_StrEqual(comps_[i]->GetName(), name))
            return comps_[i] == comp;
    return false;
}

bool UIExportWriter::DefersParentLine(const UIComp *comp) {
    if (!comps_ || !comp->GetParent() || IndexOf(comp->GetParent()) <= current_)
        return false;
    if (!CanBeAddressed(comp)) {
        kv->Popup(KV_LOG_WARNING,
                  "UIExportWriter::WriteComps: '%s' comes before its parent '%s' and no property "
                  "path can name it; the link is written in its place, before the parent.\n",
                  comp->GetName() ? comp->GetName() : "", comp->GetParent()->GetName() ? comp->GetParent()->GetName() : "");
        return false;
    }
    waiting_.push_back(comp);
    return true;
}

void UIExportWriter::WriteParentLinks(int written) {
    bool wrote = false;
    for (size_t i = 0; i < waiting_.size();) {
        const UIComp *child = waiting_[i];
        int parent_index = IndexOf(child->GetParent());
        if (parent_index >= 0 && parent_index > written) {
            i++;
            continue;
        }
        OwnedString path = OwnedString::Format("%s:parent", child->GetName());
        Printf("SetProperty (\"%s\", \"%s\");\n", EscapeStringForLua(path.Get()).Get(),
               EscapeStringForLua(child->GetParent()->GetName() ? child->GetParent()->GetName() : "").Get());
        waiting_.erase(waiting_.begin() + (std::ptrdiff_t)i);
        wrote = true;
    }
    if (wrote)
        Printf("\n");
}

UIExportReference::UIExportReference(const UIComp *comp) : reference_(nullptr), own_(nullptr) {
    if (comp->GetTemplate() && comp->GetTemplate()->GetType() == comp->GetType()) {
        reference_ = comp->GetTemplate();
    } else {
        own_ = CreateUICompOfType(comp->GetType());
        reference_ = own_;
    }
}

UIExportReference::~UIExportReference() { delete own_; }

void UIComp::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    const UIComp &t = reference.Get();
    out.Printf("CreateComp (\"%s\", \"%s\");\n", GetTypeAsString(type_),
               EscapeStringForLua(name_ ? name_ : "").Get());
    // The position type is written as it is, parent or not: a component hung on a parent at run
    // time (a selector on the chosen button) is placed by it.
    UICompBaseProperties().Export(out, *this, t);
    if (kind_)
        kind_->Export(out, *this, t);
}
