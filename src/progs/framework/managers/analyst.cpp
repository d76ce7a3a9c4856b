/*
 * Turns play events into a CSV line and a web request. The public logging calls build the pairs
 * and all end in LogEvent, which hands the line to the platform and the local store first, then,
 * if live logging is on and an address is set, starts a thread that sends the request. The request
 * text is finished before the thread starts, and the thread owns its job from then on. The enabled
 * flag is tested before anything is logged.
 */
#include "managers/analyst.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "korva-settings.h"
#include "managers/feature-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "managers/web-query.h"

Analyst g_Analyst;

namespace {

// What a sending thread needs, all taken on the caller's thread: the profile may be gone (or
// another one active) by the time the thread runs, and the platform's answers are the frame
// thread's to ask for.
struct AnalystJob {
    // Taken together with url on the caller's thread; when false, the thread sends nothing and
    // only frees the job.
    bool profile_active;
    char *url; // the whole request; null without an active profile
};

void FreeJob(AnalystJob *job) {
    free(job->url);
    delete job;
}

const char *OrEmpty(const char *text) { return text ? text : ""; }

} // namespace

bool Analyst::Enable() {
    enabled_ = true;
    return true;
}

void Analyst::Disable() { enabled_ = false; }

void Analyst::LogEventWithoutValues(const char *name) {
    if (enabled_)
        LogEvent(name, AnalystPairs());
}

void Analyst::LogEventWithKeyValue(const char *name, const char *key, const char *value) {
    if (!enabled_)
        return;
    AnalystPairs pairs;
    pairs.Add(KeyValuePair(OrEmpty(key), OrEmpty(value)));
    LogEvent(name, pairs);
}

// Level "3" with time 42 gives the line "LEVELTIME,level,3,time,42".
void Analyst::LogEventLevelTime(const char *level, int time) {
    if (!enabled_)
        return;
    AnalystPairs pairs;
    pairs.Add(KeyValuePair("level", OrEmpty(level)));
    pairs.Add(KeyValuePair("time", OwnedString::FromInt(time).Get()));
    LogEvent("LEVELTIME", pairs);
}

OwnedString Analyst::MakeCsvLine(const char *name, const AnalystPairs &pairs) {
    std::string line = OrEmpty(name);
    for (int i = 0; i < pairs.Count(); i++) {
        line += ',';
        line += OrEmpty(pairs[i].key.Get());
        line += ',';
        line += OrEmpty(pairs[i].value.Get());
    }
    return OwnedString(line.c_str());
}

// The name "WIN" with the pair ("level", "3") gives "event_id=WIN&k[level]=3". The limit is
// applied after encoding and counts this part only, not the address and program fields
// MakeRequestUrl puts before it.
OwnedString Analyst::MakeEventQuery(const char *name, const AnalystPairs &pairs) {
    std::string query = "event_id=" + UrlEncode(name);
    for (int i = 0; i < pairs.Count(); i++)
        query += "&k[" + UrlEncode(pairs[i].key.Get()) + "]=" + UrlEncode(pairs[i].value.Get());
    if (query.size() > (size_t)ANALYST_QUERY_LIMIT)
        query.resize((size_t)ANALYST_QUERY_LIMIT);
    return OwnedString(query.c_str());
}

// The enabled test is repeated here because this method is public and can be called without the
// wrappers. The order of the steps matters: the platform and the play log get the event even when
// live sending is off or has no address.
void Analyst::LogEvent(const char *name, const AnalystPairs &pairs) {
    if (!enabled_ || !name)
        return;
    if (g_FeatureManager.FeatureExists("AUTO_TESTING_MODE"))
        return;
    kv->Print("LogEvent ('%s') with %d values.", name, pairs.Count());
    OwnedString line = MakeCsvLine(name, pairs);
    kv->CallExtension("LogEvent", line.Get());
    AppendToLocalStore(line.Get());
    if (!g_FeatureManager.FeatureExists("ANALYST_LIVELOGGER"))
        return;
    const char *base = g_FeatureManager.GetProductValue(KV_SETTING_ANALYTICS_URL);
    if (!base || !base[0]) {
        // The flag is not cleared by Disable or Enable, so the warning appears once however many
        // events follow.
        if (!missing_url_logged_) {
            missing_url_logged_ = true;
            kv->Log(KV_LOG_WARNING, "Analyst: no product value analytics_url; no events are "
                                    "sent.\n");
        }
        return;
    }
    AnalystJob *job = new AnalystJob;
    job->profile_active = g_ActiveProfile != nullptr;
    job->url = job->profile_active ? KV_StrDup(MakeRequestUrl(base, name, pairs).c_str()) : nullptr;
    // Once the thread has started, the job belongs to it and must not be touched here; only when
    // the start fails is it still ours to free.
    if (!kv->CreateThread("Analyst", LiveLoggerThread, job, 0)) {
        kv->Log(KV_LOG_WARNING, "Analyst: the thread 'Analyst' did not start.\n");
        FreeJob(job);
    }
}

std::string Analyst::MakeRequestUrl(const char *base, const char *name, const AnalystPairs &pairs) {
    const KvProgram *program = ProgramRecord();
    const char *id = g_FeatureManager.GetProductValue(KV_SETTING_ANALYTICS_ID);
    // Only a null setting falls back to the program's own id; an empty one is used as it stands.
    // Developer mode wins over BETA, so an id "demo" with both becomes "demo_devmode", never both
    // suffixes.
    std::string app_id = id ? id : program->id;
    if (IsDeveloperMode())
        app_id += "_devmode";
    else if (g_FeatureManager.FeatureExists("BETA"))
        app_id += "_beta";
    std::string url = base;
    AppendQueryPair(&url, "app_id", app_id.c_str());
    AppendQueryPair(&url, "version", program->version);
    OwnedString platform = g_FeatureManager.GetPlatformName();
    AppendQueryPair(&url, "platform", platform.Get());
    int random_id = g_ActiveProfile ? g_ActiveProfile->GetRandomId() : 0;
    // The random id is 0 without an active profile. MakeEventQuery has already encoded its text,
    // so it is joined on as it is; encoding it again would spoil the percent signs.
    return url + "&udid=" + std::to_string(random_id) + "&" + MakeEventQuery(name, pairs).Get();
}

void Analyst::AppendToLocalStore(const char *line) {
    if (!g_FeatureManager.FeatureExists("ANALYST_LOCAL_STORE") || !g_ActiveProfile)
        return;
    // The profile name is the player's text: it must not reach other folders or odd names.
    std::string name;
    OwnedString profile_name = g_ActiveProfile->GetName();
    // Each character is mapped separately, so the file name keeps the length of the profile name;
    // a null name gives "playlog-.csv".
    for (const char *c = OrEmpty(profile_name.Get()); *c; c++)
        name += KV_SafeFileNameChar(*c);
    char path[512];
    KV_Snprintf(path, (int)sizeof(path), "user://logs/playlog-%s.csv", name.c_str());
    KvFileHandle *file = kv->OpenFile(path, "a");
    if (!file && kv->CreateDirectory("user://logs"))
        file = kv->OpenFile(path, "a"); // the first line of a fresh user folder
    if (!file) {
        kv->Log(KV_LOG_WARNING, "Unable to append playlog to '%s'.\n", path);
        return;
    }
    std::string text = OrEmpty(line);
    if (text.size() > (size_t)ANALYST_PLAYLOG_LINE_LIMIT)
        text.resize((size_t)ANALYST_PLAYLOG_LINE_LIMIT);
    // The line is passed as an argument, not as the format, so a percent sign in an event is
    // written literally.
    KV_FilePrintf(file, "%s\n", text.c_str());
    kv->CloseFile(file);
}

// Runs on the sending thread and must free the job on every path, with or without a request.
void Analyst::LiveLoggerThread(void *argument) {
    AnalystJob *job = static_cast<AnalystJob *>(argument);
    KvMutex *mutex = kv->GetMutex("ANALYST_THREAD");
    kv->LockMutex(mutex);
    if (job->profile_active && job->url) {
        kv->Print("Sending event logs to the analytics service.\n");
        kv->Print("Constructed URL: '%s'\n", job->url);
        KvBuffer reply = {nullptr, 0, 0};
        // The result is only printed: a failed request is not repeated, and its event is not sent
        // later. The reply starts out empty and is released whatever the result.
        int result = kv->HttpRequest(KV_HTTP_GET, job->url, "application/x-www-form-urlencoded",
                                     nullptr, 0, &reply, nullptr);
        kv->Print("ret:%d\n", result);
        kv->FreeBuffer(&reply);
    }
    FreeJob(job);
    kv->UnlockMutex(mutex);
}
