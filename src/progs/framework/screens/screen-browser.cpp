/*
 * Steps through the registered screens and draws the chosen one with a caption, by putting that
 * screen's UI set in the place of its own. Load keeps the own set aside in own_uiset_, ShowScreen
 * swaps another one into ui_set_ and ShowOwnList swaps the own one back, so Load has to come
 * before both. Keys change index_ and the Edit button supplies a list line, and both end in
 * ShowScreen, which decides whether a switch happens. Draw goes by shown_, while entered_shown_
 * tells both ways out whether the browser owes that screen a leave.
 */
#include "screens/screen-browser.h"

#include "components/ui-comp-listbox.h"
#include "components/ui-comp.h"
#include "file-system.h"
#include "font.h"
#include "korva-math.h"
#include "korva-names.h"
#include "korva-string.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

const char kScreenList[] = "Screens";
const char kEditButton[] = "Edit";
const char kConsoleFont[] = "core/console.mft";
const int kCell = 16;
const int kKeyA = 'A', kKeyZ = 'Z';
const int kKeyPadPlus = 107, kKeyPadMinus = 109;

} // namespace

ScreenScreenBrowser g_ScreenScreenBrowser;

ScreenScreenBrowser::ScreenScreenBrowser()
    : shown_(nullptr), index_(0), time_(0.0f), own_uiset_(nullptr), entered_shown_(false) {
    SetName("ScreenBrowser");
}

bool ScreenScreenBrowser::Load() {
    if (IsDeveloperMode() && KVFS_FileExists(kUIFile))
        LoadUI(kUIFile);
    own_uiset_ = ui_set_;
    shown_ = nullptr;
    index_ = 0;
    return true;
}

void ScreenScreenBrowser::OnEnter() {
    // Its own position makes ShowScreen stop at the name check, so this only lines index_ up with
    // the browser's place in the registry.
    index_ = GetScreenIndex(GetName());
    ShowScreen(index_);
    FillScreenList();
}

void ScreenScreenBrowser::OnLeave() { ShowOwnList(); }

void ScreenScreenBrowser::ShowOwnList() {
    Screen *previous = shown_;
    // Cleared before the leave, so code that LeaveScreen runs already finds no screen shown.
    shown_ = nullptr;
    if (previous && entered_shown_)
        g_ScreenManager.LeaveScreen(previous);
    entered_shown_ = false;
    ui_set_ = own_uiset_;
    index_ = GetScreenIndex(GetName());
}

void ScreenScreenBrowser::ShowScreen(int n) {
    int count = GetScreenCount();
    if (count <= 0)
        return;
    // With 12 screens, -3 becomes 11 and 14 becomes 2.
    if (n < 0)
        n = count - 1;
    n %= count;
    Screen *screen = GetScreenByIndex(n);
    // These returns come before the leave below, so a refused request keeps the current screen
    // entered and index_ as it was.
    if (!screen || screen == shown_ || KV_StrEqual(screen->GetName(), GetName()))
        return;
    if (shown_ && entered_shown_)
        g_ScreenManager.LeaveScreen(shown_);
    // As a push does: a screen entered before it was loaded would have no UI to show.
    if (!screen->IsPreloaded())
        g_ScreenManager.PreloadScreen(screen);
    shown_ = screen;
    index_ = n;
    // Taken before EnterScreen, because it must record the state the browser found, not the one it
    // is about to make.
    entered_shown_ = !screen->IsEntered();
    g_ScreenManager.EnterScreen(screen);
    time_ = 0.0f;
    ui_set_ = screen->GetUISet();
}

void ScreenScreenBrowser::FillScreenList() {
    UICompListbox *list = GetComp<UICompListbox>(kScreenList);
    if (!list)
        return;
    list->Clear();
    DynArray<Screen *> screens;
    GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++) {
        const char *screen_name = screens[i]->GetName();
        // OnCompClicked hands the selected line straight to ShowScreen as a registry position, so
        // sorting or filtering these lines would open the wrong screen.
        int line = list->AddLine(kv->GetBitmap("!NONE"), "%s", screen_name);
        list->SetLineId(line, screen_name);
    }
}

bool ScreenScreenBrowser::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (!comp || !KV_StrEqual(comp->GetName(), kEditButton))
        return true;
    UICompListbox *list = GetComp<UICompListbox>(kScreenList);
    if (list)
        ShowScreen(list->GetSelected());
    return true;
}

// The index moves even where nothing can be shown: past the browser's own position at the end
// of the registry it goes below 0, and as many presses the other way bring it back.
bool ScreenScreenBrowser::OnInputEvent(KvEvent *event) {
    if (!event || event->type != KV_EVENT_KEY_DOWN)
        return true;
    int key = event->key_code;
    if (key == KV_KEY_ESCAPE)
        ShowOwnList();
    else if (key == kKeyA || key == kKeyPadPlus)
        index_++;
    else if (key == kKeyZ || key == kKeyPadMinus)
        index_--;
    // Runs after any key: an unrelated one asks for the screen already shown, and after ESCAPE
    // index_ is the browser's own position, so in both cases nothing switches.
    ShowScreen(index_);
    return true;
}

void ScreenScreenBrowser::Draw(float dt) {
    (void)dt;
    const ScreenSize &size = GetScreenSize();
    kv->ClearScreen(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetColor(0.8f, 0.8f, 0.8f);
    Vector2 origin = size.origin;
    // Cells whose column and row numbers add up to an odd number are painted: (16, 0) gives 1 and
    // is, (16, 16) gives 2 and keeps the white of the clear.
    for (int y = 0; y < size.height; y += kCell)
        for (int x = 0; x < size.width; x += kCell)
            if ((x / kCell + y / kCell) % 2 == 1)
                kv->DrawRect(origin.x + x, origin.y + y, (float)kCell, (float)kCell);

    UISet *set = shown_ ? shown_->GetUISet() : nullptr;
    // The shown screen's components at rest and fully visible, whatever its own fades left.
    if (set) {
        for (int i = 0; i < set->GetNumComps(); i++) {
            set->GetComps()[i]->SetAlpha(1.0f);
            set->GetComps()[i]->SetOffset(0.0f, 0.0f);
        }
    }
    (shown_ ? shown_ : this)->DrawComps();
    if (!set)
        return;

    KvFont *default_font = g_ScreenManager.GetDefaultFont();
    KvFont *font = default_font ? default_font : g_HeldResources.Font(kConsoleFont);
    // Full for the first second, then gone within half a second: 1.25 gives 0.5 and 1.5 gives 0.
    float alpha = KV_Clamp01(1.0f - 2.0f * (time_ - 1.0f));
    float width = (float)ProgramRecord()->parms.width;
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetAlpha(alpha);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(0.0f, 3.0f, width, (float)((font ? font->height : 0) + 2));
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetTextAlign(KV_ALIGN_HCENTER);
    // The position is printed as stored, counted from 0, so the first of 12 screens reads 0/12.
    kv->DrawText(font, width / 2.0f, 4.0f, "%d/%d: %s (%s)", index_, GetScreenCount(),
                 shown_->GetName(), set->GetName() ? set->GetName() : "");
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
}
