// The build's placeholder program record, linked into baron until the game's framework brings
// the real one: it runs the engine in its window and draws a cleared screen. Frame thread.
#include <cstring>

#include "korva-interface.h"

namespace {

KvProgram placeholder_record;

bool PlaceholderInit() { return true; }
void PlaceholderShutdown() {}
void PlaceholderUpdate(float) {}
void PlaceholderDraw(float) { kv->ClearScreen(0.10f, 0.12f, 0.16f); }
int PlaceholderOnEvent(KvEvent) { return 0; }

} // namespace

KvProgram *GetKvProgram() {
    KvProgram *record = &placeholder_record;
    memset(record, 0, sizeof(*record));
    record->interface_version = KV_API_VERSION;
    // Identity and title come from prog.xml.
    record->parms.windowed = true;
    record->parms.reserved_flag = 1;
    record->parms.reference_counting = true;
    record->Init = PlaceholderInit;
    record->Shutdown = PlaceholderShutdown;
    record->Update = PlaceholderUpdate;
    record->Draw = PlaceholderDraw;
    record->OnEvent = PlaceholderOnEvent;
    return record;
}
