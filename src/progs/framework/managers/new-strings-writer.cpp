#include "managers/new-strings-writer.h"

#include <cstdlib>

#include "atomic-file.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/program-record.h"

namespace {

const char kThreadName[] = "NewStringsWriter";

// The quit byte of the program record is written by whichever thread asks the core to shut down.
bool QuitRequested() {
    return __atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE);
}

} // namespace

NewStringsWriter::~NewStringsWriter() {
    std::unique_lock<std::mutex> held(lock_);
    ended_.wait(held, [this] { return !running_; });
}

void NewStringsWriter::SetSource(Source source) { source_ = std::move(source); }

void NewStringsWriter::Request(const char *file_name) {
    char *native = KVFS_GetNativePath(file_name);
    std::lock_guard<std::mutex> held(lock_);
    if (native == nullptr) {
        kv->Log(KV_LOG_WARNING, "LocalizationManager: '%s' names no writable file.\n",
                file_name ? file_name : "");
        return;
    }
    native_path_ = native;
    free(native);
    pending_ = true;
    // A quitting engine waits for no new thread: the program's shutdown writes what is left.
    if (running_ || QuitRequested())
        return;
    int32_t now = kv->GetTime();
    if (written_ && now - last_write_ms_ < NEW_STRINGS_WRITE_INTERVAL_MS)
        return;
    // The thread's text is taken after this request, so it holds everything recorded so far.
    pending_ = false;
    running_ = true;
    written_ = true;
    last_write_ms_ = now;
    if (!kv->CreateThread(kThreadName, ThreadMain, this, 0)) {
        running_ = false;
        pending_ = true;
        kv->Log(KV_LOG_WARNING,
                "LocalizationManager: no thread to write the new strings; they wait for the "
                "next one.\n");
    }
}

void NewStringsWriter::ThreadMain(void *argument) {
    NewStringsWriter *writer = static_cast<NewStringsWriter *>(argument);
    std::string path;
    {
        std::lock_guard<std::mutex> held(writer->lock_);
        path = writer->native_path_;
    }
    writer->Write(path);
    std::lock_guard<std::mutex> held(writer->lock_);
    writer->running_ = false;
    writer->ended_.notify_all();
}

void NewStringsWriter::Finish() {
    std::string path;
    {
        std::unique_lock<std::mutex> held(lock_);
        ended_.wait(held, [this] { return !running_; });
        if (!pending_)
            return;
        pending_ = false;
        path = native_path_;
    }
    Write(path);
}

void NewStringsWriter::Write(const std::string &native_path) {
    std::lock_guard<std::mutex> writing(write_lock_);
    std::string text = source_ ? source_() : std::string();
    // A failure is logged there; translating goes on.
    KV_WriteFileAtomically(native_path.c_str(), text.data(), text.size());
}
