#include "screens/timeline-transition.h"

#include "korva-interface.h"

TimelineTransition g_TimelineTransition;

TimelineTransition::TimelineTransition()
    : transition_type(0), transition_duration(0.5f), transition_delay(0.0f) {}

void TimelineTransition::SetEventId(const char *id) {
    event_id = id ? OwnedString(id) : OwnedString();
}

void TimelineTransition::ClearTargetScreens() { targets.Clear(); }

void TimelineTransition::AddTargetScreen(Screen *screen, bool reenter) {
    if (!screen) {
        kv->Popup(KV_LOG_WARNING, "TimelineTransition::AddTargetScreen has null screen parameter!");
        return;
    }
    targets.Add(Target{screen, reenter});
}
