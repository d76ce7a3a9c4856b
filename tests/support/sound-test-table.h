// An interface table for the sound tests: the real thread, mutex and clock
// rows, file rows that open host paths directly (the sound code only opens,
// reads and closes), and the channel rows the sound implementation calls back
// into, which the test may set. Points `kv` and kv_state's table at itself
// while it lives; install a RecordingLog after it to record the log rows.
// Threads started through it find their registry guarded, as after the core's
// pre-initialisation: the first table alive creates the registry's mutex and
// the last one frees it once those threads have ended, as the core's shutdown does.
#pragma once

#include "korva-interface.h"

class SoundTestTable {
  public:
    SoundTestTable();
    ~SoundTestTable();
    SoundTestTable(const SoundTestTable &) = delete;
    SoundTestTable &operator=(const SoundTestTable &) = delete;

    KvInterface table;

    // Files opened and not yet closed through the table.
    static int OpenFiles();

  private:
    KvInterface *previous_kv_;
    KvInterface *previous_state_kv_;
};
