/*
 * Edits the shape held in shape_, which SelectObject takes from the shape cache when the screen
 * opens or a line of the object list is clicked. Clicks arrive in OnCompClicked, which writes
 * sliders and prompt answers straight into that shape and then refreshes the texts from it.
 * Nothing reaches a file until the Save button is clicked. Answers that name nothing known go
 * through RefuseAnswer to the status line and leave the shape as it was. Whatever replaces or
 * clears the outline also resets dragged_point_, which the pointer handling uses as a vertex
 * index.
 */
#include "editors/screen-object-lab.h"

#include "bitmap.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-slider.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "data-man.h"
#include "editors/editor-drawing.h"
#include "editors/editor-files.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"

namespace {

const char kUIFile[] = "ui/labs/object-lab.lua";
const char kMaterials[] = "materials.xml";
const char kActorsFolder[] = "actors/";
// Screen pixels left free between a text and the buttons to its right.
const float kTextGap = 12.0f;
// The material a shape without one is edited with.
const char kReferenceMaterial[] = "REFERENCE";

// The sliders in the order the values are shown, with the factor between value and slider.
struct ValueSlider {
    const char *slider;
    const char *text;
    const char *format;
    float ShapeSettings::*value;
    float scale;
};
// One table serves both directions: ShowValues divides a value by its scale for the slider and
// OnCompClicked multiplies it back, so 250 hit points stand at 2.5 on the slider. The slider and
// text names are looked up as component names and have to match them.
const ValueSlider kSliders[] = {
    {"HitPoints", "TextHitPoints", "Hit Points: %g", &ShapeSettings::hit_points, 100.0f},
    {"Damage", "TextDamage", "Damage: %g", &ShapeSettings::damage, 100.0f},
    {"Friction", "TextFriction", "Friction: %g", &ShapeSettings::friction, 1.0f},
    {"Restitution", "TextRestitution", "Restitution: %g", &ShapeSettings::restitution, 1.0f},
    {"Density", "TextDensity", "Density: %g", &ShapeSettings::density, 1.0f},
};

// Lets names that may be null go into formats and calls that are given a string.
const char *NameOr(const char *name) { return name != nullptr ? name : ""; }

} // namespace

ScreenObjectLab::ScreenObjectLab()
    : shape_(nullptr), zoom_(0.0f), grid_center_(0.0f, 0.0f), dragged_point_(kNoPoint),
      fitted_icon_column_(-1) {
    SetName("ObjectLab");
}

bool ScreenObjectLab::Load() {
    // Its backdrop hides the screens under it.
    covers_screen_ = true;
    LoadUI(kUIFile);
    return true;
}

// The bitmap and outline are drawn after the components so that they lie over them. FitObjectNames
// comes first, so a widened icon column is already accounted for when the list is drawn.
void ScreenObjectLab::Draw(float dt) {
    (void)dt;
    FitObjectNames();
    DrawComps();
    ResetEditorDrawing();
    DrawShape();
    ResetEditorDrawing();
}

// The files are listed before FillLists, which reads their count and names from the cache.
// Entering again moves the selection back to the first file, whichever object was edited before.
void ScreenObjectLab::OnEnter() {
    // Actor files saved or added since the last listing are listed too.
    g_ShapeCache.ListActorFiles();
    FillLists();
    dragged_point_ = kNoPoint;
    g_ShapeCache.PreloadAllShapes();
    status_.Clear(GetComp("Status"));
}

void ScreenObjectLab::Update(float dt) { status_.Update(GetComp("Status"), dt); }

// The cast cuts toward zero, so 2.6 becomes 3 while -2.6 becomes -2.
Vector2 ScreenObjectLab::SnapToPixel(const Vector2 &point) {
    return Vector2((float)(int)(point.x + 0.5f), (float)(int)(point.y + 0.5f));
}

void ScreenObjectLab::FillLists() {
    // The materials first: selecting the first object selects its material's line.
    FillMaterialList();
    FillObjectList();
}

void ScreenObjectLab::FillObjectList() {
    UICompListbox *objects = GetComp<UICompListbox>("Objects");
    if (objects != nullptr)
        objects->Clear();
    int count = g_ShapeCache.GetActorFileCount();
    // Selected even when the list component is missing, so the editor still has a shape to work
    // on. Without any actor file, shape_ keeps its earlier value.
    if (count > 0)
        SelectObject(g_ShapeCache.GetActorFileName(0).CStr());
    for (int i = 0; i < count && objects != nullptr; i++) {
        OwnedString file = g_ShapeCache.GetActorFileName(i);
        ActorShape *listed = g_ShapeCache.GetShape(file.CStr());
        const char *shown = file.CStr();
        // Only the shown text loses the folder: "actors/crate.xml" reads "crate.xml", while the
        // line's id keeps the full name that SelectObject needs to find the shape.
        if (KV_StrStartsWith(shown, kActorsFolder))
            shown += sizeof(kActorsFolder) - 1;
        int line = objects->AddLine(listed->GetBitmap(), "%s", shown);
        objects->SetLineId(line, file.CStr());
    }
    // The icons' column sets where the names start; an icon still loading widens it later.
    fitted_icon_column_ = -1;
    FitObjectNames();
}

// Called on every draw, so it returns at once while the icon column is unchanged. The width is
// recorded only when FitListLines returns true; otherwise the next draw tries again.
void ScreenObjectLab::FitObjectNames() {
    UICompListbox *objects = GetComp<UICompListbox>("Objects");
    if (objects == nullptr || objects->IconColumn() == fitted_icon_column_)
        return;
    if (FitListLines(objects, kActorsFolder))
        fitted_icon_column_ = objects->IconColumn();
}

void ScreenObjectLab::FillMaterialList() {
    UICompListbox *materials = GetComp<UICompListbox>("Materials");
    if (materials == nullptr)
        return;
    materials->Clear();
    DataManDatabase *database = g_DataMan.GetDatabase(kMaterials);
    for (int i = 0; i < database->GetArrayCount(); i++) {
        const char *id = database->GetArrayByIndex(i)->GetId();
        // Records without an id get no line, because the line's text is the name
        // SelectMaterialLine searches for.
        if (id != nullptr)
            materials->AddLine(nullptr, "%s", id);
    }
}

void ScreenObjectLab::SelectObject(const char *file_name) {
    shape_ = g_ShapeCache.GetShape(file_name);
    // The outline being dragged belonged to the shape shown before.
    dragged_point_ = kNoPoint;
    if (shape_ == nullptr)
        return;
    // This writes to the cached shape itself, so the reference material remains on it after
    // another object is selected, and a later Save starts from it.
    if (shape_->GetMaterial() == nullptr)
        shape_->SetMaterial(ActorMaterial::GetByName(kReferenceMaterial));
    // The material line and the sliders follow only a material that has a name; the info texts are
    // refreshed in either case.
    if (shape_->GetMaterial() != nullptr && !shape_->GetMaterial()->GetName().IsEmpty()) {
        SelectMaterialLine(shape_->GetMaterial()->GetName().CStr());
        ShowValues();
    }
    ShowInfo();
}

void ScreenObjectLab::SelectMaterialLine(const char *name) {
    kv->Print("Selecting line with id %s\n", NameOr(name));
    UICompListbox *materials = GetComp<UICompListbox>("Materials");
    if (materials == nullptr)
        return;
    // The search ends at the first line with the name; -1 remains when there is none and is passed
    // on to Select.
    int found = -1;
    for (int i = 0; i < materials->GetNumLines() && found < 0; i++) {
        if (KV_StrEqual(materials->GetLine(i)->text, name))
            found = i;
    }
    materials->Select(found);
    kv->Print("Selected line %d\n", found);
}

void ScreenObjectLab::ShowValues() {
    // The "HitPoints" slider stands for the whole group: without it no value is shown.
    if (shape_ == nullptr || GetComp("HitPoints") == nullptr)
        return;
    for (const ValueSlider &s : kSliders) {
        // A missing slider is skipped, but its text is still set.
        if (UICompSlider *slider = GetComp<UICompSlider>(s.slider))
            slider->SetValue(shape_->GetSettings().*s.value / s.scale);
        g_ScreenManager.SetCompText(GetComp(s.text), s.format,
                                    (double)(shape_->GetSettings().*s.value));
    }
}

void ScreenObjectLab::ShowInfo() {
    if (shape_ == nullptr)
        return;
    const ShapeSettings &settings = shape_->GetSettings();
    const ActorBehavior *behavior = shape_->GetBehavior();
    const ActorMaterial *material = shape_->GetMaterial();
    const char *tags = settings.tags.IsEmpty() ? "(none)" : settings.tags.CStr();
    const struct {
        const char *comp;
        const char *text;
    } lines[] = {
        {"Filename", ActorShape::NameOf(shape_)},
        {"Type", ActorShape::GetBodyTypeName(settings.body_type)},
        {"Tags", tags},
        {"Behavior", behavior != nullptr ? behavior->GetName().CStr() : ""},
        {"Material", material != nullptr ? material->GetName().CStr() : ""},
        {"Bitmap", shape_->GetBitmap() != nullptr ? shape_->GetBitmap()->name : ""},
    };
    // The texts end short of the buttons' column to their right.
    float right = TextRightEdge();
    // Each text box is fitted separately to the same right edge, and a null name is shown as
    // empty.
    for (const auto &line : lines)
        SetTextEndingBefore(GetComp<UICompTextbox>(line.comp), NameOr(line.text), right);
}

// The plain text goes in as the part before the name, with no name to shorten.
void ScreenObjectLab::SetStatus(const char *text, bool fades) {
    SetStatus(text, nullptr, nullptr, fades);
}

void ScreenObjectLab::SetStatus(const char *before, const char *name, const char *after,
                                bool fades) {
    status_.ShowAbout(GetComp("Status"), before, name, after, fades, TextRightEdge());
}

float ScreenObjectLab::TextRightEdge() {
    // "Reset" is the one button of the column whose name no text shares.
    UIComp *buttons = GetComp("Reset");
    // With "Reset" at x = 600 the texts end at 588; without the button the limit is so large that
    // nothing is shortened.
    return buttons != nullptr ? buttons->GetAlignedPosition().x - kTextGap : 1e9f;
}

// A null answer means that the prompt gave no value, and nothing changes. Like the other two
// answer methods it uses shape_ unchecked; OnCompClicked has made sure of it before asking.
void ScreenObjectLab::AnswerType(const char *answer) {
    if (answer == nullptr)
        return;
    for (int32_t type : {BODY_STATIC, BODY_KINEMATIC, BODY_DYNAMIC}) {
        if (KV_StrEqual(ActorShape::GetBodyTypeName(type), answer)) {
            shape_->EditSettings().body_type = type;
            return;
        }
    }
    RefuseAnswer("body type", answer, ActorShape::GetBodyTypeName(shape_->GetSettings().body_type));
}

void ScreenObjectLab::AnswerMaterial(const char *answer) {
    if (answer == nullptr)
        return;
    // Only a material of the file: the records are shared, and a name the file lacks would make
    // an empty one.
    if (g_DataMan.GetArray(kMaterials, answer) != nullptr) {
        shape_->SetMaterial(ActorMaterial::GetByName(answer));
        // The list's selected line has to follow, since the material was changed by a typed name
        // and not through the list.
        SelectMaterialLine(answer);
        return;
    }
    const ActorMaterial *material = shape_->GetMaterial();
    RefuseAnswer("material", answer, material != nullptr ? material->GetName().CStr() : nullptr);
}

void ScreenObjectLab::AnswerBehavior(const char *answer) {
    if (answer == nullptr)
        return;
    // Here the lookup itself tells whether the name is known, so no separate check comes before
    // it.
    if (ActorBehavior *behavior = ActorBehavior::GetByName(answer)) {
        shape_->SetBehavior(behavior);
        return;
    }
    const ActorBehavior *behavior = shape_->GetBehavior();
    RefuseAnswer("behaviour", answer, behavior != nullptr ? behavior->GetName().CStr() : nullptr);
}

// Typing "wod" for a shape made of WOOD gives "No material 'wod'; it stays WOOD." The message is
// passed in three parts so that only the typed answer is shortened, and it does not fade.
void ScreenObjectLab::RefuseAnswer(const char *what, const char *answer, const char *stays) {
    // Short enough to stand whole on the line beside the buttons.
    OwnedString before = OwnedString::Format("No %s '", what);
    OwnedString after = OwnedString::Format("'; it stays %s.",
                                            stays != nullptr && stays[0] != 0 ? stays : "(none)");
    SetStatus(before.CStr(), answer, after.CStr(), false);
}

// The name of the value becomes part of the key, as in "EditValue: Type". The platform's pointer
// is handed on without a copy, and the callers use it straight away.
const char *ScreenObjectLab::AskValue(const char *what, const char *current) {
    OwnedString key = OwnedString::Format("EditValue: %s", what);
    return kv->CallExtension(key.CStr(), NameOr(current));
}

bool ScreenObjectLab::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (comp == nullptr)
        return true;
    const char *name = comp->GetName();
    // Handled before the check for a shape, so that an object can be picked while none is
    // selected.
    if (KV_StrEqual(name, "Objects")) {
        UICompListbox *objects = GetComp<UICompListbox>("Objects");
        ListboxLine *line = objects != nullptr ? objects->GetSelectedLine() : nullptr;
        if (line != nullptr)
            SelectObject(line->id);
        return true;
    }
    // The handlers below read or write shape_ without checking it again.
    if (shape_ == nullptr)
        return true;
    for (const ValueSlider &s : kSliders) {
        // The type is checked along with the name because the cast below relies on it.
        if (KV_StrEqual(name, s.slider) && comp->GetType() == UICOMP_SLIDER) {
            shape_->EditSettings().*s.value =
                static_cast<UICompSlider *>(comp)->GetValue() * s.scale;
            // Reads the value back from the shape, so that the number in the text agrees with what
            // was stored.
            ShowValues();
            return true;
        }
    }
    if (KV_StrEqual(name, "Type")) {
        AnswerType(AskValue("Type", ActorShape::GetBodyTypeName(shape_->GetSettings().body_type)));
        ShowInfo();
    } else if (KV_StrEqual(name, "Tags")) {
        if (const char *answer = AskValue("Tags", shape_->GetSettings().tags.CStr())) {
            // The text and the flags are set from the same answer so that they agree. An empty
            // answer clears the tags, while a null one never gets here.
            ShapeSettings &settings = shape_->EditSettings();
            settings.tags.Set(answer);
            settings.flags = Actor::GetFlagsFromString(answer);
        }
        ShowInfo();
    } else if (KV_StrEqual(name, "Material")) {
        const ActorMaterial *material = shape_->GetMaterial();
        const char *current = material != nullptr ? material->GetName().CStr() : "";
        AnswerMaterial(AskValue("Material", current));
        ShowInfo();
    } else if (KV_StrEqual(name, "Behavior")) {
        const ActorBehavior *behavior = shape_->GetBehavior();
        const char *current = behavior != nullptr ? behavior->GetName().CStr() : "";
        AnswerBehavior(AskValue("Behavior", current));
        ShowInfo();
    } else if (KV_StrEqual(name, "Reset")) {
        shape_->ClearVertices();
        // The cleared outline has no vertex left for a dragged index to refer to.
        dragged_point_ = kNoPoint;
        SetStatus("Reset OK");
    } else if (KV_StrEqual(name, "Save")) {
        const char *file_name = shape_->GetName();
        // The folder comes first, and if it cannot be made the save is not attempted; both
        // failures give the same message. ActorFilePath serves only to make the folder, while Save
        // takes the actor file name itself.
        bool saved = EditorFiles::MakeFolderFor(EditorFiles::ActorFilePath(file_name).CStr()) &&
                     shape_->Save(file_name);
        // A new file is listed at once, so that the level editor places it.
        if (saved)
            g_ShapeCache.ListActorFiles();
        SetStatus(saved ? "Save OK" : "Save failed");
    }
    return true;
}
