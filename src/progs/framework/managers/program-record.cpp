/*
 * Holds the program's single record in static storage and answers questions about its state;
 * without a core the caller counts as being on the frame thread.
 */
#include "managers/program-record.h"

#include "managers/profile-manager.h"

namespace {

const int32_t kNinetySecondsMs = 90000;

KvProgram program_record;

} // namespace

KvProgram *ProgramRecord() { return &program_record; }

bool IsDeveloperMode() { return program_record.parms.developer_mode; }

bool IsFrameThread() { return kv == nullptr || kv->IsMainThread == nullptr || kv->IsMainThread(); }

bool HasRunForNinetySeconds() {
    if (!g_ActiveProfile)
        return false;
    return kv->GetTime() > kNinetySecondsMs;
}
