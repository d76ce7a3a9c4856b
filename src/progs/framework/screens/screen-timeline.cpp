/*
 * Fills a listbox from the active timeline on enter, then reads the selection back in each update
 * and on a Play click. The steps meet in the line id: OnEnter stores an event's id on its line,
 * Update looks that id up to fill two text components, and OnCompClicked jumps to it.
 */
#include "screens/screen-timeline.h"

#include <string.h>

#include "components/ui-comp-listbox.h"
#include "data-man.h"
#include "korva-string.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

namespace {

const char kEventList[] = "Events";

} // namespace

ScreenTimeline g_ScreenTimeline;

ScreenTimeline::ScreenTimeline() : events_(nullptr) { SetName("Timeline"); }

bool ScreenTimeline::Load() {
    LoadUI(kUIFile);
    events_ = nullptr;
    return true;
}

void ScreenTimeline::Draw(float dt) {
    (void)dt;
    DrawComps();
}

// Ids, types and games are the timeline file's data: each goes in as the argument of a "%s",
// never as a format of its own.
void ScreenTimeline::OnEnter() {
    const char *file = g_Timeline.GetActiveTimeline();
    DataManDatabase *database = file ? g_DataMan.GetDatabase(file) : nullptr;
    DataManArray *array = database ? database->GetArray("timeline") : nullptr;
    if (!array)
        return;
    // Stored before the list is looked up, so GetEvents answers even when the UI has no "Events"
    // list.
    events_ = array;
    UICompListbox *list = GetComp<UICompListbox>(kEventList);
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < events_->GetNodeCount(); i++) {
        DataManNode *event = events_->GetNodeByIndex(i);
        const char *id = event->GetId() ? event->GetId() : "";
        const char *type = event->GetAttribute("type");
        int line = list->AddLine(kv->GetBitmap("!NONE"), "%s", id);
        list->SetLineId(line, id);
        // A GAME event with game "x" reads "GAME=x"; other events show their bare type.
        if (KV_StrEqual(type, "GAME")) {
            const char *game = event->GetAttribute("game");
            list->SetLineTextRight(line, "GAME=%s", game ? game : "");
        } else {
            list->SetLineTextRight(line, "%s", type ? type : "");
        }
    }
}

void ScreenTimeline::Update(float dt) {
    (void)dt;
    UICompListbox *list = GetComp<UICompListbox>(kEventList);
    ListboxLine *line = list ? list->GetSelectedLine() : nullptr;
    if (!line)
        return;
    TimelineEventInfo info;
    // An id the timeline can't resolve blanks both texts.
    if (!g_Timeline.GetEventInfo(line->id, &info))
        info.game[0] = info.screens[0] = '\0';
    g_ScreenManager.SetCompText(GetComp("QuestName"), "%s", info.game);
    g_ScreenManager.SetCompText(GetComp("QuestDesc"), "%s", info.screens);
}

bool ScreenTimeline::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    // Matches "Play" anywhere in the name, case-sensitively: "PlayButton" starts the event,
    // "Replay" does not.
    if (!comp || !comp->GetName() || !strstr(comp->GetName(), "Play"))
        return true;
    UICompListbox *list = GetComp<UICompListbox>(kEventList);
    ListboxLine *line = list ? list->GetSelectedLine() : nullptr;
    // Tested before the delete below, so Play with nothing selected leaves the game state alone.
    if (!line)
        return true;
    g_GameManager.DeleteGameState();
    g_Timeline.JumpToEvent(line->id);
    return true;
}
