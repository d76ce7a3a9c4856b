/*
 * Shows the flags of the actor selected in the level editor as check boxes and as one line of
 * words, and writes changes back. OnEnter takes the actor and builds the boxes, making those the
 * UI lacks through a script. A click on a box changes the actor at once, whereas words typed into
 * "Tags" count only when OK is clicked. Since OK replaces the flags with those words, the text is
 * rewritten after each box click.
 */
#include "editors/screen-world-lab-actor-parms.h"

#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp.h"
#include "editors/editor-drawing.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"
#include "lua/lua-manager.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

const char kUIFile[] = "ui/labs/world-lab-actor-parms.lua";
const char kFlagPrefix[] = "FLAG_";
// Every bit that has a flag word.
const uint32_t kAllFlags = 0xffffffffu;
// What makes a missing check box: the look of the template, its place in the aligner.
const char kCreateCheckbox[] =
    "CreateComp (\"%s\", \"%s\");SetProperty (\"parent\", \"aligner\"); SetProperty "
    "(\"inherit\", \"EditorCheckbox\"); SetProperty (\"localize\", 0); ";

} // namespace

ScreenWorldLabActorParms::ScreenWorldLabActorParms(ScreenWorldLab *editor)
    : ScreenWorldLabPanel(editor, "WorldLabActorParms", kUIFile), actor_(nullptr) {}

void ScreenWorldLabActorParms::OnEnter() {
    // Taken once on entry; the other methods use this pointer and do not ask the editor again.
    actor_ = editor_->GetSelectedActor();
    if (actor_ != nullptr)
        BuildFlagCheckboxes();
}

void ScreenWorldLabActorParms::ShowTags() {
    if (actor_ != nullptr)
        g_ScreenManager.SetCompText(GetComp("Tags"), "%s",
                                    Actor::GetStringFromFlags(actor_->GetFlags()).CStr());
}

void ScreenWorldLabActorParms::BuildFlagCheckboxes() {
    ShowTags();
    // Naming every bit yields the complete list of flag words, so the boxes need no list of their
    // own here.
    OwnedString names = Actor::GetStringFromFlags(kAllFlags);
    int count = KV_StrCountTokens(names.CStr(), ",");
    for (int i = 0; i < count; i++) {
        OwnedString flag = names.GetToken(i, ",");
        OwnedString comp_name = OwnedString::Format("%s%s", kFlagPrefix, flag.CStr());
        UIComp *comp = GetComp(comp_name.CStr());
        if ((comp == nullptr || comp->GetType() != UICOMP_CHECKBOX) && ui_set_ != nullptr) {
            kv->Print("Missing checkbox for flag %s", flag.CStr());
            OwnedString script = OwnedString::Format(kCreateCheckbox, "CHECKBOX", comp_name.CStr());
            // The script runs in the Lua state of this screen's UI, and the lookup is then
            // repeated to find the new box.
            g_LuaManager.ExecLuaString(ui_set_->GetLua(), script.CStr());
            comp = GetComp(comp_name.CStr());
        }
        // Checked again because the script may not have produced a check box; that flag then goes
        // without one.
        if (comp == nullptr || comp->GetType() != UICOMP_CHECKBOX)
            continue;
        UICompCheckbox *checkbox = static_cast<UICompCheckbox *>(comp);
        checkbox->SetText("%s", flag.CStr());
        checkbox->SetValue(actor_ != nullptr &&
                           actor_->HasFlag(Actor::GetFlagFromString(flag.CStr())));
    }
}

// Needs an actor; both callers check for one first.
void ScreenWorldLabActorParms::UpdateForcefield() { actor_->ResetForcefieldFade(); }

void ScreenWorldLabActorParms::ToggleFlag(const char *flag_name) {
    if (actor_ == nullptr)
        return;
    actor_->ToggleFlags(Actor::GetFlagFromString(flag_name));
    UpdateForcefield();
}

void ScreenWorldLabActorParms::OnDrawComp(UIComp *comp) {
    if (actor_ == nullptr || actor_->GetShape() == nullptr || comp == nullptr ||
        !comp->HasCustomDraw())
        return;
    // At the component's scale, smaller where the picture would leave its box.
    DrawBitmapInComp(actor_->GetShape()->GetBitmap(), comp, comp->GetDynamicScale());
}

bool ScreenWorldLabActorParms::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    if (KV_StrEqual(name, "CalculateBounds")) {
        RecalculateBounds();
    } else if (KV_StrEqual(name, "OK")) {
        // The words typed into "Tags" are the flags; the HARDCORE mark has no word and stays.
        UICompEditbox *tags = GetComp<UICompEditbox>("Tags");
        if (actor_ != nullptr && tags != nullptr) {
            uint32_t kept = actor_->GetFlags() & ActorFlags::HARDCORE_DECORATION;
            actor_->ReplaceFlags(Actor::GetFlagsFromString(tags->GetText()) | kept);
            UpdateForcefield();
        }
        // The panel closes even when there was no actor or no "Tags" box to apply.
        g_ScreenManager.PopScreen(this, true);
    } else if (KV_StrStartsWith(name, kFlagPrefix) && comp->GetType() == UICOMP_CHECKBOX &&
               actor_ != nullptr) {
        // The array size counts the terminating zero, hence the - 1: skipping five characters
        // turns "FLAG_SOLID" into "SOLID".
        const char *flag = name + sizeof(kFlagPrefix) - 1;
        ToggleFlag(flag);
        // The box is set from the actor's flag after the toggle, so it shows what the actor has
        // and not merely that it was clicked.
        static_cast<UICompCheckbox *>(comp)->SetValue(
            actor_->HasFlag(Actor::GetFlagFromString(flag)));
        // "Tags" follows, so that OK keeps what the boxes show.
        ShowTags();
    }
    return true;
}
