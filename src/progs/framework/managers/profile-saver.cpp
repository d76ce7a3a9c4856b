#include "managers/profile-saver.h"

#include "data-man.h"
#include "korva-interface.h"
#include "korva-string.h"

// What a "ProfileSave" thread owns: a copy of the file name and of the serialised text, so the
// frame thread may change or drop the database meanwhile.
struct ProfileSaver::Job {
    ProfileSaver *saver;
    char *file_name;
    DataManTextBuffer *text;
    uint64_t sequence;
};

bool ProfileSaver::Save(DataManDatabase *database, bool threaded) {
    if (!database)
        return false;
    const char *file_name = database->GetFileName() ? database->GetFileName() : "";
    int32_t start = kv->GetTime();
    if (!threaded || !mutex_) {
        bool saved = database->Save(file_name, false);
        kv->Print("Profile DB %s saving took %d msecs", file_name, kv->GetTime() - start);
        return saved;
    }
    Job *job = new Job{this, KV_StrDup(file_name), database->ToXmlText(), ++last_sequence_};
    {
        std::lock_guard<std::mutex> held(pending_lock_);
        pending_++;
    }
    if (!job->text || !kv->CreateThread("ProfileSave", RunJob, job, 0)) {
        // Writing here instead could wait for the saving mutex that the caller may hold (a
        // profile made while the list loads); the profile stays changed and is saved again.
        kv->Log(KV_LOG_ERROR, "ProfileManager::SaveDatabase could not start saving '%s'.\n",
                file_name);
        Finish(job);
        return false;
    }
    kv->Print("Profile DB %s saving thread info compiled in %d msecs", file_name,
              kv->GetTime() - start);
    return true;
}

void ProfileSaver::RunJob(void *argument) {
    Job *job = (Job *)argument;
    job->saver->Write(job);
    job->saver->Finish(job);
}

void ProfileSaver::Write(Job *job) {
    kv->LockMutex(mutex_);
    int32_t start = kv->GetTime();
    uint64_t &newest = written_[job->file_name];
    if (newest > job->sequence)
        kv->Print("DB %s: a newer save is on disk already; this one is dropped.\n",
                  job->file_name);
    else if (job->text->SaveToFile(job->file_name))
        newest = job->sequence;
    else
        kv->Log(KV_LOG_ERROR, "ProfileSave: '%s' could not be written; the file is as it was.\n",
                job->file_name);
    kv->Print("DB %s saving thread completed in %d msecs", job->file_name,
              kv->GetTime() - start);
    kv->UnlockMutex(mutex_);
}

void ProfileSaver::Finish(Job *job) {
    KV_Free(job->file_name);
    delete job->text;
    delete job;
    std::lock_guard<std::mutex> held(pending_lock_);
    pending_--;
    pending_done_.notify_all();
}

void ProfileSaver::Supersede(const char *file_name) {
    if (file_name)
        written_[file_name] = ++last_sequence_;
}

void ProfileSaver::WaitForAll() {
    std::unique_lock<std::mutex> held(pending_lock_);
    pending_done_.wait(held, [this] { return pending_ == 0; });
}

int ProfileSaver::PendingCount() {
    std::lock_guard<std::mutex> held(pending_lock_);
    return pending_;
}
