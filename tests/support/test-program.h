// A program record for tests, shaped like the real program's (version 1243, windowed, reference
// counting, five callbacks), whose callbacks record every call. The core reaches it through the
// program source, so only one TestProgram can be installed at a time; callbacks run on whichever
// thread the core calls them from, so read the records after the core is done.
#pragma once

#include <functional>
#include <vector>

#include "korva-interface.h"

class TestProgram {
  public:
    TestProgram();
    // Uninstalls itself when it is still the installed program.
    ~TestProgram();
    TestProgram(const TestProgram &) = delete;
    TestProgram &operator=(const TestProgram &) = delete;

    // Makes this record the one the core obtains at KVI_LoadProgram.
    void Install();
    // Makes the core obtain no record at all.
    static void InstallNone();

    KvProgram record;

    // Answers and optional hooks run inside the callbacks.
    bool init_result = true;
    int on_event_result = 0;
    std::function<void()> init_hook;
    std::function<void(float)> update_hook;
    std::function<void(float)> draw_hook;
    std::function<void(const KvEvent &)> event_hook;
    std::function<void()> shutdown_hook;

    // Records
    int source_calls = 0;
    int init_calls = 0;
    int shutdown_calls = 0;
    std::vector<float> updates;
    std::vector<float> draws;
    std::vector<KvEvent> events;

  private:
    static KvProgram *Source();
    static bool Init();
    static void Shutdown();
    static void Update(float seconds);
    static void Draw(float seconds);
    static int OnEvent(KvEvent event);
};
