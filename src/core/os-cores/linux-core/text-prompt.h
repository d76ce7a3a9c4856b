// The modal prompt the platform layer shows over the game when the program asks for a value or
// a file name and waits for the answer ("EditValue: …", "OpenFileDialog", "SaveFileDialog").
// The extension call comes on the frame thread, inside the frame, and returns only once the
// prompt is answered or cancelled; meanwhile the frame thread keeps the prompt drawn and
// presented, and the main thread, which owns SDL's events, hands it the typing.
//
// TextPrompt is the prompt itself (what was typed, what is listed, the answer) and knows nothing
// of threads or windows. The host below connects the two threads: LinuxRunPrompt runs on the
// thread that asked, LinuxPromptTakeEvent on the main thread, and LinuxPostPromptInput on any
// thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

enum class PromptKind {
    VALUE,     // any text
    OPEN_FILE, // the name of a file that exists inside the data folder
    SAVE_FILE, // a name inside the data folder
};

struct PromptInput {
    enum Kind { TEXT, BACKSPACE, ENTER, ESCAPE, UP, DOWN };
    Kind kind;
    std::string text; // TEXT: UTF-8
};

class TextPrompt {
  public:
    enum State { EDITING, ACCEPTED, CANCELLED };
    // Longest text in bytes: a file name with "data/" before it or ".xml" after it still fits
    // the editors' 512-byte path buffers.
    static constexpr size_t MAX_BYTES = 500;
    // Whether a file exists inside the data folder (OPEN_FILE only).
    typedef std::function<bool(const std::string &name)> FileCheck;

    // The current text is taken as UTF-8, or as Latin-1 when it is not valid UTF-8. names: the
    // files a file prompt lists (one level each: "levels/a.xml").
    TextPrompt(PromptKind kind, const std::string &title, const std::string &text,
               const std::vector<std::string> &names = {}, FileCheck exists = nullptr);

    // Typing adds whole UTF-8 characters (controls and broken sequences are left out) up to
    // MAX_BYTES, and says so when it leaves characters out past them; Backspace takes the last
    // character away; Up and Down move through the listed names that contain the typed text; Enter
    // accepts the chosen name or the typed text, unless the name is refused (the message then says
    // why, and the prompt stays); Escape cancels.
    State Apply(const PromptInput &input);

    PromptKind Kind() const { return kind_; }
    const std::string &Title() const { return title_; }
    const std::string &Text() const { return text_; }
    // Why the last Enter was refused, or that the last typing was not all taken; empty
    // otherwise.
    const std::string &Message() const { return message_; }
    // The listed names that contain the typed text (ignoring case), in order, and which of them
    // Up and Down have chosen (-1: none, the typed text counts).
    const std::vector<std::string> &Shown() const { return shown_; }
    int Chosen() const { return chosen_; }
    // What the prompt answers once accepted: the value; a file's name inside the data folder
    // ("levels/a.xml") for a save, and the same below the folder ("data/levels/a.xml") for an
    // open, as the resource tree names it.
    const std::string &Answer() const { return answer_; }

  private:
    void Filter();
    bool Accept();

    PromptKind kind_;
    std::string title_;
    std::string text_;
    std::string message_;
    std::vector<std::string> names_;
    std::vector<std::string> shown_;
    int chosen_ = -1;
    FileCheck exists_;
    std::string answer_;
};

// The folder file prompts keep to: the game's data, where the editors save.
extern const char PROMPT_DATA_FOLDER[];
// What the editors save there are XML files: a name without ".xml" anywhere is saved with it
// added at its end.
extern const char PROMPT_SAVE_EXTENSION[];
// The name a save of the typed name writes.
std::string PromptSavedName(const std::string &name);

// Why a file name does not stay inside the data folder, or null when it does: it must not be
// empty, start or end with a separator, hold an empty or ".." folder or a ':' (a drive or a
// scheme such as res://). Backslashes count as separators.
const char *PromptNameProblem(const std::string &name);
// The name inside the data folder as the file system names it ("res://data/levels/a.xml"). A file
// prompt also refuses, with the file system's own reason, what the file system would refuse there;
// a save prompt asks the check a save makes (KVFS_SaveNameProblem, lengths on disk included) of
// the name the save writes (PromptSavedName).
std::string PromptDataPath(const std::string &name);
// The text in lines no wider than the width (measured by the caller, in its font): broken at
// spaces where it can, else between whole UTF-8 characters; every character is kept.
std::vector<std::string> PromptWrap(const std::string &text, float width,
                                    const std::function<float(const std::string &)> &measure);
// The text as UTF-8: unchanged when it is valid UTF-8, else read as Latin-1.
std::string PromptTextAsUtf8(const std::string &text);

// What the prompt loop needs of the window; null runs it without one.
class PromptScreen {
  public:
    typedef std::chrono::steady_clock::time_point TimePoint;
    virtual ~PromptScreen() {}
    // Draws the game's picture with the prompt over it and presents it.
    virtual void Show(const TextPrompt &prompt) = 0;
    // Waits until the deadline or Wake; the window's GL context is free for others meanwhile.
    virtual void WaitFor(TimePoint deadline) = 0;
    // Any thread: ends the current (or next) wait early.
    virtual void Wake() = 0;
};

// Runs the prompt on the calling thread until it is answered or cancelled, the core is asked to
// quit (a cancel), or, without a screen, the input posted so far runs out (a cancel: nobody can
// type then). True when answered. One prompt at a time.
bool LinuxRunPrompt(TextPrompt *prompt, PromptScreen *screen);

// Whether a prompt is open (any thread).
bool LinuxPromptOpen();
// Queues input for the prompt (any thread); it waits for the next prompt when none is open.
void LinuxPostPromptInput(const PromptInput &input);
// Drops queued input.
void LinuxClearPromptInput();

// Main thread: while a prompt is open, the typing and the mouse are its: key presses and text
// become its input, and the mouse is taken from the game; answers whether the event was taken.
// Key releases, the shell's keys (F11, Ctrl+Q) and every other event go on as usual.
bool LinuxPromptTakeEvent(const SDL_Event &event);
