/*
 * Runs a conversation with a remote speech service. A typed line is cleaned, tried against the
 * local words and otherwise sent by SendQuery on a worker thread, which checks the reply and
 * caches it in a file. Update notices the finished query and ProcessReply reads the file back and
 * acts on it. The two threads meet only in query_, while ready_, touched by the frame thread
 * alone, keeps a second query from starting before the first has been processed. Bubble text goes
 * through Say, which also fits it to the bubble.
 */
#include "meta/screen-phone-the-baron.h"

#include <cctype>
#include <cstring>

#include "bitmap.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-textbox.h"
#include "data-man.h"
#include "game/character-head.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-settings.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "managers/web-query.h"
#include "map/world-map.h"
#include "physics/game-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"

ScreenPhoneTheBaron g_ScreenPhoneTheBaron;

const char *const ScreenPhoneTheBaron::kReplyFile = "user://cache/secret-server-reply.xml";

namespace {

const char kTextsFile[] = "phone-the-baron.xml";
// The "!" sets this apart from typed lines: GetCleanedSpeech removes that character, so a player's
// "!HELLO" goes out as "HELLO".
const char kGreetingQuery[] = "!HELLO";
const char kEndMarker[] = "EndMarker";
const char kCoinBitmap[] = "actors/gfx/collectible-coin.png";
const int kLevelNameLimit = 128;
const int kSecretIdLimit = 32;
// The secrets the service offers when a reply gives no number, and when none was ever stored.
const int kDefaultOfferedSecrets = 2;
const int kDefaultCounterSecrets = 10;

bool IsNameCharacter(char c) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return isalnum((unsigned char)c) || c == '-' || c == '_';
}

void FailQuery(SpeechQuery *query) {
    // The result is stored before done. The release store on done makes it visible to a frame
    // thread that reads done with acquire, so the relaxed order is enough here.
    query->success.store(false, std::memory_order_relaxed);
    query->done.store(true, std::memory_order_release);
}

} // namespace

bool IsSafeReplyLevel(const char *level) {
    if (level == nullptr || level[0] == '/' || !KV_StrEndsWith(level, ".xml"))
        return false;
    int length = (int)strlen(level);
    if (length >= kLevelNameLimit)
        return false;
    for (int i = 0; i < length; i++) {
        if (!IsNameCharacter(level[i]) && level[i] != '/' && level[i] != '.')
            return false;
    }
    // The only point is the one of ".xml": no "..", no other extension.
    return strchr(level, '.') == level + length - 4;
}

bool IsSafeSecretId(const char *id) {
    if (id == nullptr)
        return false;
    int length = (int)strlen(id);
    if (length < 1 || length > kSecretIdLimit)
        return false;
    for (int i = 0; i < length; i++) {
        if (!IsNameCharacter(id[i]))
            return false;
    }
    return true;
}

OwnedString PlainReplyText(const char *text) {
    OwnedString plain(text);
    plain.Replace("|", "||");
    return plain;
}

std::string EncodeQueryText(const char *text) {
    OwnedString kept(text);
    // These characters are dropped, not encoded, before the rest is percent-encoded: "what's up?"
    // becomes "whats%20up", and the greeting "!HELLO" becomes "%21HELLO".
    for (const char *removed : {"'", "?", ":", "&"})
        kept.Replace(removed, "");
    return UrlEncode(kept.CStr());
}

void SpeechQueryThread(void *argument) {
    SpeechQuery *query = static_cast<SpeechQuery *>(argument);
    int32_t start = kv->GetTime();
    KvBuffer reply = {nullptr, 0, 0};
    int status = kv->HttpRequest(KV_HTTP_GET, query->url, "application/octet-stream", "", 0, &reply,
                                 &query->cancel);
    if (status != 200)
        kv->Print("Failed to open '%s': return code %d", query->url, status);
    // The address is printed above, so it can go only now. Setting it to null keeps the next
    // SendQuery or Load from freeing it a second time.
    KV_Free(query->url);
    query->url = nullptr;
    if (status != 200) {
        kv->FreeBuffer(&reply);
        FailQuery(query);
        return;
    }
    // The marker is searched by length, 9 characters without the closing zero, so the search does
    // not depend on the reply being zero-terminated. A reply of exactly kReplyLimit bytes still
    // passes.
    if (reply.data == nullptr || reply.length > ScreenPhoneTheBaron::kReplyLimit ||
        memmem(reply.data, (size_t)reply.length, kEndMarker, sizeof(kEndMarker) - 1) == nullptr) {
        kv->Log(KV_LOG_WARNING, "Returned data is too big, null or missing end marker.\n");
        if (IsDeveloperMode() && reply.data != nullptr)
            kv->Print("%s", reply.data);
        kv->FreeBuffer(&reply);
        FailQuery(query);
        return;
    }
    kv->CreateDirectory("user://cache");
    KvFileHandle *file = kv->OpenFile(ScreenPhoneTheBaron::kReplyFile, "wb");
    if (file == nullptr) {
        kv->FreeBuffer(&reply);
        FailQuery(query);
        return;
    }
    bool written = kv->WriteFile(reply.data, reply.length, file) == reply.length;
    // CloseFile stands left of the && so that the file is closed even after a short write. A
    // failed close also counts as a failed write.
    written = kv->CloseFile(file) == 0 && written;
    kv->FreeBuffer(&reply);
    bool success = written;

    // A level the reply asks to play must be one of the game's own, and exist.
    DataManDatabase *database = g_DataMan.GetDatabase(ScreenPhoneTheBaron::kReplyFile);
    DataManArray *actions = database->GetArray("actions");
    DataManNode *action = actions != nullptr ? actions->GetNodeByIndex(0) : nullptr;
    const char *level = action != nullptr ? action->GetAttribute("level") : nullptr;
    if (action != nullptr && KV_StrEqual(action->GetAttribute("action"), "PlayLevel") &&
        level != nullptr) {
        // The name is checked before the file is opened, so a refused name never reaches OpenFile.
        // Replies with another action, or none, skip this test and keep the result of the write.
        KvFileHandle *level_file = IsSafeReplyLevel(level) ? kv->OpenFile(level, "r") : nullptr;
        if (level_file != nullptr)
            kv->CloseFile(level_file);
        else
            success = false;
    }
    g_DataMan.FreeDatabase(database);

    int32_t elapsed = kv->GetTime() - start;
    kv->Print("The query took %d msecs.", elapsed);
    // Nobody waits for an abandoned query's face.
    if (elapsed < ScreenPhoneTheBaron::kMinQueryMs && query->cancel.load() == 0)
        kv->Sleep(ScreenPhoneTheBaron::kMinQueryMs - elapsed);
    query->success.store(success, std::memory_order_relaxed);
    // Once done is set the frame thread may reuse the record for the next query, so the thread
    // must not touch it after this store.
    query->done.store(true, std::memory_order_release);
}

ScreenPhoneTheBaron::ScreenPhoneTheBaron()
    : texts_(nullptr), ready_(true), message_(nullptr), greeted_(false) {
    SetName(kPhoneScreenName);
}

ScreenPhoneTheBaron::~ScreenPhoneTheBaron() { KV_Free(message_); }

// Puts the record back to idle and forgets the last message. greeted_ is left as it is, so loading
// again does not make OnEnter repeat the greeting query.
bool ScreenPhoneTheBaron::Load() {
    LoadUI("ui/phone-the-baron.lua");
    texts_ = g_DataMan.GetDatabase(kTextsFile);
    KV_Free(query_.url);
    query_.url = nullptr;
    query_.done.store(false, std::memory_order_relaxed);
    query_.success.store(false, std::memory_order_relaxed);
    ready_ = true;
    KV_Free(message_);
    message_ = nullptr;
    if (UICompEditbox *field = GetComp<UICompEditbox>("YourSpeech"))
        field->AcceptFreeText();
    return true;
}

void ScreenPhoneTheBaron::Draw(float) {
    DrawComps();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

void ScreenPhoneTheBaron::OnDrawComp(UIComp *comp) {
    if (comp == nullptr)
        return;
    if (KV_StrEqual(comp->GetName(), "Secrets"))
        DrawSecretsCounter(comp);
    else if (KV_StrEqual(comp->GetName(), "HeadActual"))
        DrawHead(comp);
}

void ScreenPhoneTheBaron::Update(float) {
    // done stays set until ProcessReply clears it, so a reply that arrives during a transition or
    // under another screen is kept and handled on a later frame.
    if (query_.done.load(std::memory_order_acquire) && !IsLeaving() && GetTrans() > 0.99f &&
        g_ScreenManager.PeekScreen(0) == this)
        ProcessReply();
}

void ScreenPhoneTheBaron::OnEnter() {
    if (UICompEditbox *field = GetComp<UICompEditbox>("YourSpeech"))
        g_ScreenManager.SetFocusComp(field);
    // Gives a query that has already finished its chance to be processed before the greeting below
    // is chosen.
    Update(0.0f);
    if (!greeted_) {
        greeted_ = true;
        // Once the query is running, GetGreetingText returns "...", which replaces the "Hmm..." of
        // ShowPending. Without a service nothing is sent and the bubble gets a line of the game's
        // own.
        SendQuery(kGreetingQuery);
    }
    // The last reply's message is the service's own words, "..." no word at all; the other
    // greetings are the game's.
    const char *greeting = GetGreetingText();
    // Comparing pointers, not text, tells whether GetGreetingText handed back the stored reply,
    // which must not go through translation.
    if (greeting == message_ || KV_StrEqual(greeting, "..."))
        Say(greeting);
    else
        SayOwn(greeting);
    g_WorldMap.SetLastPlayedCellConquered();
    if (g_AIPlayerManager.IsActive())
        g_ScreenManager.PopScreenAtDepth(0);
}

void ScreenPhoneTheBaron::OnLeave() {
    // Only a query still in progress is cancelled. The flag stays at 1 until ProcessReply takes it
    // back, so the outcome is dropped even if the player has returned by then.
    if (!ready_ && !query_.done.load(std::memory_order_acquire))
        query_.cancel.store(1);
}

bool ScreenPhoneTheBaron::OnScreenMessage(Screen *, const char *message, const char *) {
    if (KV_StrEqual(message, kPhoneGreetMessage))
        StartGreeting();
    return true;
}

void ScreenPhoneTheBaron::StartGreeting() {
    // Set here too, so that a later OnEnter does not send the greeting again.
    greeted_ = true;
    SendQuery(kGreetingQuery);
    // Must follow SendQuery, whose ShowPending writes "Hmm...". ProcessReply replaces the bubble's
    // text with the reply's message only while it finds "..." there.
    Say("...");
}

void ScreenPhoneTheBaron::Say(const char *text) {
    // The text is passed as an argument to "%s", so a percent sign in a reply is not read as a
    // format.
    g_ScreenManager.SetCompText(GetComp("BaronSpeech"), "%s", text != nullptr ? text : "");
    FitSpeechInBubble();
}

void ScreenPhoneTheBaron::SayOwn(const char *text) {
    Say(text != nullptr ? g_LocalizationManager.TranslateCopy(text).CStr() : nullptr);
}

void ScreenPhoneTheBaron::FitSpeechInBubble() {
    UICompTextbox *speech = GetComp<UICompTextbox>("BaronSpeech");
    UIComp *bubble = GetComp("SpeechBubble");
    if (speech == nullptr || bubble == nullptr)
        return;
    // Measuring starts from full scale. Otherwise the shrink left by a longer line would falsify
    // the sizes, and a short line would stay small.
    speech->SetOwnScale(1.0f);
    speech->UpdateSize();
    float margin = 2.0f * kBubbleMargin * bubble->GetDynamicScale();
    float room_w = bubble->GetWidth() - margin, room_h = bubble->GetHeight() - margin;
    // Written as a negated test so that a size that is not a number also ends here, before the
    // divisions.
    if (!(room_w > 0.0f && room_h > 0.0f && speech->GetWidth() > 0.0f &&
          speech->GetHeight() > 0.0f))
        return;
    // With a bubble scale of 0.5 the margin is 2 * 12 * 0.5 = 12. A bubble 388 wide then leaves
    // 376, and a text 470 wide gets 0.8 if its height fits. The cap of 1 means short lines are
    // never enlarged.
    float fit = KV_Min(1.0f, KV_Min(room_w / speech->GetWidth(), room_h / speech->GetHeight()));
    if (fit < 1.0f) {
        speech->SetOwnScale(fit);
        speech->UpdateSize();
    }
}

void ScreenPhoneTheBaron::ShowPending() {
    SayOwn("Hmm...");
    HeadMedium.SetEmotion(EMOTION_WAITING);
}

void ScreenPhoneTheBaron::ShowFailure() {
    SayOwn(GetInvalidEntryText());
    HeadMedium.SetEmotion(EMOTION_SAD);
}

void ScreenPhoneTheBaron::ShowConfused() {
    SayOwn(GetInvalidEntryText());
    HeadMedium.SetEmotion(EMOTION_CONFUSED);
}

bool ScreenPhoneTheBaron::OnCompClicked(UIComp *comp, int) {
    if (comp != nullptr && (KV_StrEqual(comp->GetName(), "Speak") || KV_StrEqual(comp->GetName(), "YourSpeech")))
        SendTypedLine();
    return true;
}

void ScreenPhoneTheBaron::SendTypedLine() {
    UICompEditbox *field = GetComp<UICompEditbox>("YourSpeech");
    if (field == nullptr) {
        ShowConfused();
        return;
    }
    OwnedString cleaned = GetCleanedSpeech(field->GetText());
    // Lines of one or two characters after cleaning are dropped without an answer: "a-b!" becomes
    // "ab" and goes nowhere. Local words are tried first and so also work while a query is
    // running.
    if (cleaned.Length() > 2 && !HandleLocalWord(cleaned.CStr()))
        SendQuery(cleaned.CStr());
    field->SetText("%s", "");
    // The next line can be typed at once, also after a click on "Speak".
    if (g_ScreenManager.PeekScreen(0) == this)
        g_ScreenManager.SetFocusComp(field);
}

OwnedString ScreenPhoneTheBaron::GetCleanedSpeech(const char *text) {
    OwnedString cleaned(text);
    // Cleaning lets spelling variants meet the local words: "Pel-icans!" becomes "Pelicans", which
    // HandleLocalWord matches without regard to case.
    for (const char *removed : {" ", "/", "\\", "-", "_", "%", "?", "!", ".", ","})
        cleaned.Replace(removed, "");
    return cleaned;
}

bool ScreenPhoneTheBaron::HandleLocalWord(const char *cleaned) {
    if (KV_StrEqualNoCase(cleaned, "pelicans") || KV_StrEqualNoCase(cleaned, "gondolier") ||
        KV_StrEqualNoCase(cleaned, "crumb")) {
        SayOwn("Crumb of 'Crumb unlocked! Collect them all!");
        if (g_ActiveProfile != nullptr)
            g_ActiveProfile->SetValue("CRUMB", "unlocked", "value", "1");
        g_ProfileManager.SaveProfiles();
        g_ScreenManager.PushScreenByName("Crumb", 0);
        return true;
    }
    // Outside developer mode this word is not taken, so it goes to the service like any other
    // line.
    if (IsDeveloperMode() && KV_StrEqualNoCase(cleaned, "rewindstages")) {
        SayOwn("Sure.");
        g_ScreenManager.PushScreenByName("HallOfDiamonds", 0);
        return true;
    }
    return false;
}

const char *ScreenPhoneTheBaron::GetServiceUrl() {
    const char *url = g_FeatureManager.GetProductValue(KV_SETTING_SPEECH_SERVICE_URL);
    // The closing "?" is required because SendQuery appends "command=" directly to this address.
    if (url == nullptr || !KV_StrStartsWith(url, "http://") || !KV_StrEndsWith(url, "?"))
        return nullptr;
    return url;
}

void ScreenPhoneTheBaron::SendQuery(const char *text) {
    if (!ready_)
        return;
    const char *base = GetServiceUrl();
    if (base == nullptr) {
        // No speech service: the greeting goes nowhere, a typed line fails at once.
        if (!KV_StrEqual(text, kGreetingQuery))
            ShowFailure();
        return;
    }
    kv->Print("Query: '%s'", text != nullptr ? text : "");
    ShowPending();
    std::string url = std::string(base) + "command=" + EncodeQueryText(text);
    KV_Free(query_.url);
    // The address and both flags must be in place before CreateThread, since the new thread may
    // read and write the record at once.
    query_.url = KV_StrDup(url.c_str());
    query_.success.store(false, std::memory_order_relaxed);
    query_.done.store(false, std::memory_order_relaxed);
    ready_ = false;
    if (kv->CreateThread("PhoneTheBaron", SpeechQueryThread, &query_, 0) == nullptr) {
        kv->Log(KV_LOG_WARNING, "ScreenPhoneTheBaron::SendQuery: the thread did not start.\n");
        KV_Free(query_.url);
        query_.url = nullptr;
        // Marking the query as failed sends it down the normal path: Update sees done, and
        // ProcessReply shows the failure and sets ready_ again.
        FailQuery(&query_);
    }
}

void ScreenPhoneTheBaron::ProcessReply() {
    // Both flags are reset before any return below, so every outcome allows a new query and the
    // same reply is not processed twice.
    ready_ = true;
    query_.done.store(false, std::memory_order_relaxed);
    // The player left while it ran: nothing of it is shown or applied.
    if (query_.cancel.exchange(0) != 0)
        return;
    if (!query_.success.load(std::memory_order_relaxed)) {
        ShowFailure();
        return;
    }
    DataManDatabase *reply = g_DataMan.GetDatabase(kReplyFile);
    if (reply == nullptr)
        return;
    if (DataManArray *info = reply->GetArray("info")) {
        if (DataManNode *node = info->GetNode("num_secrets")) {
            int offered = KV_StrToInt(node->GetAttribute("value"), kDefaultOfferedSecrets);
            if (node->GetAttribute("value") == nullptr)
                offered = kDefaultOfferedSecrets;
            // An offer of 0 is not stored, so the profile keeps its earlier number.
            if (offered != 0 && g_ActiveProfile != nullptr)
                g_ActiveProfile->SetValueFormatted("SECRET_SERVER", "num_secrets", "value", "%d",
                                                   offered);
        }
        DataManNode *node = info->GetNode("message");
        if (node != nullptr && node->GetAttribute("value") != nullptr) {
            KV_Free(message_);
            // A copy is needed because the database is freed at the end, while the message must
            // last for later entries.
            message_ = KV_StrDup(PlainReplyText(node->GetAttribute("value")).CStr());
            UICompTextbox *speech = GetComp<UICompTextbox>("BaronSpeech");
            // Only the greeting leaves "..." in the bubble. After a typed line the bubble shows
            // "Hmm...", so the message is just kept for the next entry, and the action below gives
            // the answer.
            if (speech != nullptr && KV_StrEqual(speech->GetText(), "..."))
                Say(message_);
        }
    }
    DataManArray *actions = reply->GetArray("actions");
    // Only the first action counts. A reply without one leaves the face and bubble as they are by
    // now.
    DataManNode *action = actions != nullptr ? actions->GetNodeByIndex(0) : nullptr;
    if (action != nullptr) {
        const char *kind = action->GetAttribute("action");
        if (KV_StrEqual(kind, "PlayLevel")) {
            PlayLevel(action->GetAttribute("level"), action->GetAttribute("secret_id"));
        } else if (KV_StrEqual(kind, "Speak")) {
            Say(PlainReplyText(action->GetAttribute("text")).CStr());
            HeadMedium.SetEmotion(EMOTION_IDLE);
        } else if (KV_StrEqual(kind, "Emote")) {
            HeadMedium.SetEmotion(GetEmotionFromString(action->GetAttribute("value")));
        } else {
            ShowConfused();
        }
    }
    g_DataMan.FreeDatabase(reply);
}

void ScreenPhoneTheBaron::PlayLevel(const char *level, const char *secret_id) {
    // The thread has checked the level; a reply changed since is not trusted either.
    if (!IsSafeReplyLevel(level)) {
        ShowFailure();
        return;
    }
    // The secret counts as found when the level is started, not when it is won. An id that is
    // missing or refused skips only this record, and the level still starts.
    if (IsSafeSecretId(secret_id) && g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValue("SECRETS", secret_id, "found", "1");
    OwnedString background = LevelBackground(level);
    LevelStartRequest request;
    request.level = level;
    request.set = "Secret";
    request.tags = "SECRET_LEVEL";
    // The request holds only a pointer into background, so that string must live until StartLevel
    // returns.
    request.background = background.Get();
    request.timeline = &kSingleLevels;
    StartLevel(request);
}

OwnedString ScreenPhoneTheBaron::LevelBackground(const char *level) {
    DataManDatabase *world = g_DataMan.GetDatabase(level);
    // The value is copied before the database that holds it is freed.
    OwnedString background(world->GetValue("info", "background", "value"));
    g_DataMan.FreeDatabase(world);
    return background;
}

const char *ScreenPhoneTheBaron::RandomText(const char *array_id) {
    DataManArray *array = texts_ != nullptr ? texts_->GetArray(array_id) : nullptr;
    // The count is tested for zero because it is the divisor of the remainder below.
    if (array == nullptr || array->GetNodeCount() == 0)
        return nullptr;
    return array->GetValueByIndex(rand() % array->GetNodeCount(), "text");
}

const char *ScreenPhoneTheBaron::GetInvalidEntryText() {
    if (texts_ == nullptr)
        return "Speak!";
    const char *text = RandomText("InvalidEntry");
    return text != nullptr ? text : "Yes?";
}

const char *ScreenPhoneTheBaron::GetGreetingText() {
    // The order of the tests matters: a running query comes first, then missing texts, then the
    // last reply's message, and a random line last. The result is never null.
    if (!ready_ && !query_.done.load(std::memory_order_acquire))
        return "...";
    if (texts_ == nullptr)
        return "Speak!";
    // ProcessReply clears done but leaves success set, so the message of the last good reply is
    // still used on later entries, until SendQuery resets success.
    if (query_.success.load(std::memory_order_relaxed) && message_ != nullptr)
        return message_;
    const char *text = RandomText("IntroSpeech");
    return text != nullptr ? text : "Yes?";
}

void ScreenPhoneTheBaron::DrawSecretsCounter(UIComp *comp) {
    kv->SetAlpha(comp->GetAlpha());
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    KvBitmap *coin = g_HeldResources.Bitmap(kCoinBitmap);
    const char *stored = g_ActiveProfile != nullptr
                             ? g_ActiveProfile->GetValue("SECRET_SERVER", "num_secrets", "value")
                             : nullptr;
    int count = KV_StrToInt(stored, kDefaultCounterSecrets);
    if (stored == nullptr)
        count = kDefaultCounterSecrets;
    // A negative stored number becomes 0 and ends at the test below, so no coins are drawn.
    count = KV_Clamp(count, 0, kMaxCoins);
    int found = g_ActiveProfile != nullptr ? g_ActiveProfile->GetNumberOfValuesInCategory("SECRETS")
                                           : 0;
    float scale = comp->GetDynamicScale();
    if (coin == nullptr || coin->width <= 0 || count < 1 || scale <= 0.0f)
        return;
    // Shrinks the coins until their widths together fit the component, and never enlarges them.
    // Ten coins of 64 pixels at scale 1 need 640, so a width of 320 gives 0.5.
    scale *= KV_Clamp01(comp->GetWidth() / (scale * (float)coin->width * (float)count));
    float left = comp->GetAlignedPosition().x;
    float y = comp->GetStaticPosition().y;
    // One coin stands at the left edge.
    float spacing = count > 1 ? comp->GetWidth() / (float)(count - 1) : 0.0f;
    for (int i = 0; i < count; i++) {
        // With 3 secrets found, coins 0 to 2 are drawn in full colour and the others black.
        // Finding more than count just lights them all.
        float shade = i < found ? 1.0f : 0.0f;
        kv->SetColor(shade, shade, shade);
        kv->DrawBitmapRS(coin, left + (float)i * spacing, y, 0.0f, scale);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

void ScreenPhoneTheBaron::DrawHead(UIComp *comp) {
    // No emotion is set here: the head keeps the one last chosen by ShowPending, ShowFailure,
    // ShowConfused or ProcessReply.
    HeadMedium.SetPosition(comp->GetStaticPosition());
    HeadMedium.SetScale(comp->GetDynamicScale());
    HeadMedium.SetSize(1);
    HeadMedium.SetAngle(CharacterHead::kUpright);
    HeadMedium.Draw();
}
