// The talk screen "PhoneTheBaron": the player types a line to the title character; it is sent as
// an HTTP GET to the speech service, whose reply (a small XML database, cached in
// "user://cache/secret-server-reply.xml") makes him speak, change his expression or start a
// secret level. A few words are answered on the spot. The screen also draws his head and a row of
// coins counting the secrets found.
// Threads: one query at a time runs on the thread "PhoneTheBaron" (SpeechQueryThread); it shares
// only the SpeechQuery record with the frame thread, which reads the record's results once it
// sees `done` (release on the thread, acquire on the frame thread). Everything else runs on the
// frame thread (Load also on the screen loader thread).
#pragma once

#include <atomic>
#include <string>

#include "korva-string.h"
#include "screens/screen.h"

class DataManDatabase;
class UICompEditbox;

// The record handed to the query thread. The frame thread fills it before the thread starts and
// reads `success` only after `done`.
struct SpeechQuery {
    char *url;                 // the whole request; freed by the thread after the exchange
    std::atomic<bool> done;    // the thread's very last write
    std::atomic<bool> success; // the reply was received, cached and its level (if any) exists
    // Set to 1 by the frame thread when the screen is left: the request is abandoned and its
    // result, whatever it is, is dropped.
    std::atomic<int> cancel;

    SpeechQuery() : url(nullptr), done(false), success(false), cancel(0) {}
};

// The body of the "PhoneTheBaron" thread: one speech query, its reply checked and cached.
void SpeechQueryThread(void *query);

// Letters, digits, "-", "_" and "/" only, ending in ".xml", shorter than 128 characters and not
// starting with "/": the only level names a reply may ask to play.
bool IsSafeReplyLevel(const char *level);
// 1 to 32 letters, digits, "-" or "_": the only secret ids a reply may record.
bool IsSafeSecretId(const char *id);
// The text with each "|" doubled, so that a reply's line is shown as plain text (no image or
// colour tags).
OwnedString PlainReplyText(const char *text);
// The query text as it goes into the request: "'", "?", ":" and "&" removed, then
// percent-encoded (letters, digits and "-._~" stay).
std::string EncodeQueryText(const char *text);

class ScreenPhoneTheBaron : public Screen {
  public:
    // The largest reply accepted, in bytes.
    static constexpr int kReplyLimit = 8388608;
    // A successful query lasts at least this long, so the waiting face is seen.
    static constexpr int kMinQueryMs = 500;
    // The counter never draws more coins than this.
    static constexpr int kMaxCoins = 100;
    // The cached reply.
    static const char *const kReplyFile;

    ScreenPhoneTheBaron();
    ~ScreenPhoneTheBaron() override;

    bool Load() override;
    void Draw(float dt) override;
    // "Secrets": the coin row; "HeadActual": the title character's head.
    void OnDrawComp(UIComp *comp) override;
    // Processes a finished query once the screen is fully shown and on top (a level the reply
    // starts waits until the timeline's transition has gone).
    void Update(float dt) override;
    // The typed line takes the keys at once.
    void OnEnter() override;
    // A query still running is abandoned.
    void OnLeave() override;
    // "Speak" or "YourSpeech" (Return in the field) sends the typed line.
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override { return (void)event, false; }
    // kPhoneGreetMessage starts the greeting.
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

    // Sends "!HELLO" (once a run, from the world map's phone location) and shows "...".
    void StartGreeting();
    // Starts one query while none runs. Without a speech service configured the query fails at
    // once.
    void SendQuery(const char *text);
    // The typed line without spaces and "/\-_%?!.,".
    static OwnedString GetCleanedSpeech(const char *text);
    // The words answered without the service; true when taken.
    bool HandleLocalWord(const char *cleaned);
    void ProcessReply();
    const char *GetGreetingText();
    const char *GetInvalidEntryText();
    void DrawSecretsCounter(UIComp *comp);
    void DrawHead(UIComp *comp);
    // The speech service's address (product value "speech_service_url") when it is a plain-HTTP
    // address ending in "?"; null otherwise.
    static const char *GetServiceUrl();

    void ShowPending();
    void ShowFailure();
    void ShowConfused();
    // Shows the text in the speech bubble as it is (a reply's words), shrunk until it fits.
    void Say(const char *text);
    // The same with one of the game's own lines, in the player's language.
    void SayOwn(const char *text);
    // Scales the Baron's words down until they fit inside "SpeechBubble" (with a margin).
    void FitSpeechInBubble();
    // The margin kept inside the bubble, unscaled pixels on each side.
    static constexpr float kBubbleMargin = 12.0f;

  private:
    friend struct ScreenPhoneTheBaronTestAccess;

    void SendTypedLine();
    // A random "text" of the array; null when the array is missing or empty.
    const char *RandomText(const char *array_id);
    // The background a level file names for itself; null when it names none.
    static OwnedString LevelBackground(const char *level);
    void PlayLevel(const char *level, const char *secret_id);

    DataManDatabase *texts_;
    SpeechQuery query_;
    bool ready_;
    char *message_;
    bool greeted_;
};

extern ScreenPhoneTheBaron g_ScreenPhoneTheBaron;
