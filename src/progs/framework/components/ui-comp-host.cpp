/*
 * Keeps the one host pointer and the table of screen queries through which components reach the
 * screens. GetUICompHost picks the host afresh on each call, so installing or removing one takes
 * effect at the next call. With none installed, a null host answers from the program's video
 * parameters.
 */
#include "components/ui-comp-host.h"

#include "components/ui-comp.h"
#include "managers/program-record.h"
#include "models/model-manager.h"

namespace {

// 800 stays 800, while 0 or a negative size becomes 16, the minimum UIScreenMetrics promises.
int AtLeast16(int value) { return value >= 16 ? value : 16; }

// Stands in until the screen manager installs itself: the requested video size is the virtual
// screen, the display and the reference size, and nothing is loaded or looked up.
class NullUICompHost : public UICompHost {
  public:
    UIScreenMetrics GetScreenMetrics() const override {
        const KvVideoParams &parms = ProgramRecord()->parms;
        UIScreenMetrics metrics;
        metrics.width = metrics.display_width = AtLeast16(parms.width);
        metrics.height = metrics.display_height = AtLeast16(parms.height);
        // A reference of 0 or less falls back to the width already raised to 16, so virtual over
        // reference is 1: 1280 / 1280.
        metrics.reference_width = parms.reference_width > 0 ? parms.reference_width : metrics.width;
        metrics.reference_height =
            parms.reference_height > 0 ? parms.reference_height : metrics.height;
        return metrics;
    }
    UICompSet *GetUISetOfLuaState(lua_State *) const override { return nullptr; }
    UICompSet *GetUISetOfScreen(Screen *) const override { return nullptr; }
    UICompSet *GetLastCreateCompUISet() const override { return nullptr; }
    UIComp *GetTemplateComp(const char *) const override { return nullptr; }
    UIComp *GetTemplateCompExact(const char *) const override { return nullptr; }
    Vector2 GetCursorPosition() const override { return Vector2(0.0f, 0.0f); }
    bool IsEditModeActive() const override { return false; }
    bool IsResizeModeActive() const override { return false; }
    void ClickComponent(UIComp *, UICompSet *) override {}
    UICompSet *GetTopScreenUISet() const override { return nullptr; }
    bool IsCompFocused(const UIComp *) const override { return false; }
    bool IsCursorButtonHeld(const ScreenCursor *) const override { return false; }
    bool IsCursorLockedTo(const UIComp *) const override { return false; }
    bool IsCursorLockedWithin(const UIComp *) const override { return false; }
    void ResetCursors() override {}
    void LockCursorsToPlaceholder() override {}
};

UICompHost *&InstalledHost() {
    static UICompHost *host = nullptr;
    return host;
}

// Models are drawn with their bounding box in the host's edit mode.
struct ModelEditModeInstaller {
    ModelEditModeInstaller() {
        // The lambda looks the host up whenever it is asked, so registering it during static
        // initialisation still finds a host installed later.
        SetModelEditModeQuery([] { return GetUICompHost()->IsEditModeActive(); });
    }
} model_edit_mode_installer;

} // namespace

// Only the pointer is kept, so the host must outlive its installation.
void SetUICompHost(UICompHost *host) { InstalledHost() = host; }

namespace {
UIScreenQueries screen_queries = {};
}

void SetUIScreenQueries(const UIScreenQueries &queries) { screen_queries = queries; }

const UIScreenQueries &GetUIScreenQueries() { return screen_queries; }

UICompHost *GetUICompHost() {
    // Built on the first call, so static initialisers in other files can already use it.
    static NullUICompHost null_host;
    UICompHost *host = InstalledHost();
    return host ? host : &null_host;
}

UICompSetLink &UICompSet::LinkOf(UIComp &comp) { return comp.set_link_; }
const UICompSetLink &UICompSet::LinkOf(const UIComp &comp) { return comp.set_link_; }
// Neither deletes the component nor resets its order, which means nothing once the set is null.
void UICompSet::ReleaseFromSet(UIComp &comp) {
    comp.parent_ = nullptr;
    comp.set_link_.set = nullptr;
}
