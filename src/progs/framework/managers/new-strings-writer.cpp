#include "managers/new-strings-writer.h"

#include <chrono>
#include <cstdlib>

#include "atomic-file.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/program-hooks.h"

namespace {

const char kThreadName[] = "NewStringsWriter";

// How often a waiting thread looks at the engine's clock and at the quit request: the clock may
// be a test's, which moves without anybody being woken.
const std::chrono::milliseconds kPollPeriod(20);

// The quit byte of the program record is written by whichever thread asks the core to shut down.
bool QuitRequested() {
    return __atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE);
}

} // namespace

void NewStringsWriter::SetSource(Source source) { source_ = std::move(source); }

void NewStringsWriter::Request() {
    std::lock_guard<std::mutex> held(lock_);
    pending_ = true;
    // A quitting engine waits for no new thread: Finish writes what is left.
    if (running_ || QuitRequested())
        return;
    running_ = true;
    if (!kv->CreateThread(kThreadName, ThreadMain, this, 0)) {
        running_ = false;
        kv->Log(KV_LOG_WARNING,
                "LocalizationManager: no thread to write the new strings; they wait for the "
                "next one.\n");
    }
}

void NewStringsWriter::ThreadMain(void *writer) { static_cast<NewStringsWriter *>(writer)->Run(); }

void NewStringsWriter::Run() {
    std::unique_lock<std::mutex> held(lock_);
    // Once the engine quits, the thread touches neither the clock nor the files (the core is
    // going): the program's shutdown writes what is left through Finish.
    while (!stop_ && !QuitRequested()) {
        bool rested = !written_ || kv->GetTime() - last_write_ms_ >= NEW_STRINGS_WRITE_INTERVAL_MS;
        if (pending_ && rested) {
            pending_ = false;
            written_ = true;
            last_write_ms_ = kv->GetTime();
            held.unlock();
            Write();
            held.lock();
            continue;
        }
        if (rested)
            break;
        changed_.wait_for(held, kPollPeriod);
    }
    running_ = false;
    changed_.notify_all();
}

void NewStringsWriter::Finish() {
    bool write;
    {
        std::unique_lock<std::mutex> held(lock_);
        stop_ = true;
        changed_.notify_all();
        changed_.wait(held, [this] { return !running_; });
        stop_ = false;
        write = pending_;
        pending_ = false;
    }
    if (write)
        Write();
}

void NewStringsWriter::Write() {
    std::lock_guard<std::mutex> writing(write_lock_);
    std::string file_name, text;
    if (!source_ || !source_(&file_name, &text))
        return;
    char *native = KVFS_GetNativePath(file_name.c_str());
    if (native == nullptr) {
        kv->Log(KV_LOG_WARNING, "LocalizationManager: '%s' names no writable file.\n",
                file_name.c_str());
        return;
    }
    // A failure is logged there; translating goes on.
    KV_WriteFileAtomically(native, text.data(), text.size());
    free(native);
}
