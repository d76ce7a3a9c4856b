/*
 * Gives the level editor's panels their shared loading, drawing and bounds calculation. The
 * constructor keeps the editor and the UI file's name, Load reads that file, and derived panels
 * call RecalculateBounds from their click handlers.
 */
#include "editors/screen-world-lab-panel.h"

#include "editors/editor-drawing.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"

namespace {

// Fades of 0.2 s.
const float kPanelSpeed = 5.0f;

} // namespace

ScreenWorldLabPanel::ScreenWorldLabPanel(ScreenWorldLab *editor, const char *screen_name,
                                         const char *ui_file)
    : editor_(editor), ui_file_(ui_file) {
    SetName(screen_name);
}

bool ScreenWorldLabPanel::Load() {
    enter_speed_ = kPanelSpeed;
    leave_speed_ = kPanelSpeed;
    LoadUI(ui_file_);
    return true;
}

void ScreenWorldLabPanel::Draw(float dt) {
    (void)dt;
    DrawComps();
    ResetEditorDrawing();
}

void ScreenWorldLabPanel::RecalculateBounds() {
    // A world without terrain keeps its bounds (the calculation says why).
    if (!editor_->GetWorld().CalculateBounds())
        return;
    // Fitted only after a successful calculation, because the view follows the new bounds.
    editor_->GetWorld().FitViewToBounds();
    kv->Popup(KV_LOG_INFO, "New bounds calculated.");
}
