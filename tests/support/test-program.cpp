/*
 * Routes the core's plain callbacks to the one installed test object. The callbacks are static and
 * get no object, so they find it through a file-wide pointer, which Install sets before it
 * registers the source. With nothing installed they record nothing and answer null, false or 0.
 */
#include "test-program.h"

#include <cstring>

#include "core-state.h"

namespace {
TestProgram *installed = nullptr;
}

TestProgram::TestProgram() {
    // Clears the record first, so that fields not set below are zero.
    memset(&record, 0, sizeof(record));
    record.interface_version = KV_API_VERSION;
    record.parms.windowed = true;
    record.parms.reserved_flag = 1;
    record.parms.reference_counting = true;
    record.Init = Init;
    record.Shutdown = Shutdown;
    record.Update = Update;
    record.Draw = Draw;
    record.OnEvent = OnEvent;
}

TestProgram::~TestProgram() {
    // A program installed after this one stays in place when this one is destroyed.
    if (installed == this)
        InstallNone();
}

void TestProgram::Install() {
    installed = this;
    KVI_SetProgramSource(Source);
}

void TestProgram::InstallNone() {
    installed = nullptr;
    KVI_SetProgramSource(nullptr);
}

KvProgram *TestProgram::Source() {
    if (!installed)
        return nullptr;
    ++installed->source_calls;
    return &installed->record;
}

bool TestProgram::Init() {
    if (!installed)
        return false;
    ++installed->init_calls;
    // The hook runs before init_result is read, so it can still change the answer of this very
    // call.
    if (installed->init_hook)
        installed->init_hook();
    return installed->init_result;
}

void TestProgram::Shutdown() {
    if (!installed)
        return;
    ++installed->shutdown_calls;
    if (installed->shutdown_hook)
        installed->shutdown_hook();
}

void TestProgram::Update(float seconds) {
    if (!installed)
        return;
    installed->updates.push_back(seconds);
    if (installed->update_hook)
        installed->update_hook(seconds);
}

void TestProgram::Draw(float seconds) {
    if (!installed)
        return;
    installed->draws.push_back(seconds);
    if (installed->draw_hook)
        installed->draw_hook(seconds);
}

int TestProgram::OnEvent(KvEvent event) {
    if (!installed)
        return 0;
    // Recorded before the hook runs, so the hook already finds this event at the end of the list.
    installed->events.push_back(event);
    if (installed->event_hook)
        installed->event_hook(event);
    return installed->on_event_result;
}
