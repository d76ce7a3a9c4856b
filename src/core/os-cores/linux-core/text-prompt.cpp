/*
 * Runs a modal text prompt across two threads. The main thread turns SDL events into PromptInput
 * and queues them under host_lock; the asking thread sits in LinuxRunPrompt, takes the queue in
 * batches, feeds TextPrompt::Apply and redraws through the PromptScreen. TextPrompt holds the
 * typed text, the filtered names and the answer, and needs no lock because only the asking thread
 * touches it during the run. File names pass several checks before Enter is accepted. The free
 * functions for paths, names, wrapping and UTF-8 keep no state.
 */
#include "text-prompt.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "core-state.h"
#include "file-system.h"
#include "input-translation.h"
#include "korva-string.h"

const char PROMPT_DATA_FOLDER[] = "data";
const char PROMPT_SAVE_EXTENSION[] = ".xml";

namespace {

// How often an open prompt looks at the quit flag, and redraws even when nothing changed (a
// window the desktop covered and uncovered shows it again).
const std::chrono::milliseconds kPromptPoll(50);
const std::chrono::milliseconds kPromptRedraw(500);

const char kOutsideData[] =
    "Only names inside the data folder: no '..', no ':', no '/' at the start or the end.";

// Length of the valid UTF-8 character at text[at], 0 when none starts there.
size_t Utf8Length(const std::string &text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    // A continuation byte cannot start a character, and one cut off by the end of the text is not
    // whole.
    if (length == 0 || at + length > text.size())
        return 0;
    // The mask keeps the lead byte's own bits, and each following byte adds six. For C3 A9 the
    // length is 2, the mask 0x1F, the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = (unsigned char)text[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and codes past Unicode are no characters.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest is indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must
    // reach, and is refused.
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

bool ContainsIgnoringCase(const std::string &text, const std::string &part) {
    // An empty part matches, so a prompt with nothing typed lists all its names.
    if (part.empty())
        return true;
    // Adding on the left avoids the unsigned wrap-around that text.size() - part.size() would give
    // for a part longer than the text.
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && KV_ToLowerAscii(text[at + i]) == KV_ToLowerAscii(part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

// --- The host: the open prompt's input, shared by the thread that runs it and the main thread.

std::mutex host_lock;
std::deque<PromptInput> host_inputs; // under host_lock
PromptScreen *host_screen = nullptr; // under host_lock: woken by new input
// Written under host_lock but atomic, so LinuxPromptOpen can read it without the lock.
std::atomic<bool> host_open{false};

bool QuitRequested() { return kv_state.quit_requested.load(); }

// Key presses that become prompt input; the others are taken and do nothing.
bool InputOfKey(const SDL_KeyboardEvent &key, PromptInput *input) {
    switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
        input->kind = PromptInput::BACKSPACE;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        input->kind = PromptInput::ENTER;
        // Repeats are refused here and for Escape, so a key still held down cannot answer or
        // cancel the prompt; Backspace and the arrows do repeat.
        return !key.repeat;
    case SDLK_ESCAPE:
        input->kind = PromptInput::ESCAPE;
        return !key.repeat;
    case SDLK_UP:
        input->kind = PromptInput::UP;
        return true;
    case SDLK_DOWN:
        input->kind = PromptInput::DOWN;
        return true;
    default:
        return false;
    }
}

} // namespace

std::string PromptTextAsUtf8(const std::string &text) {
    bool valid = true;
    // One broken sequence is enough to have the whole text read as Latin-1, not just the bytes
    // around it.
    for (size_t at = 0; at < text.size() && valid;) {
        size_t length = Utf8Length(text, at);
        valid = length > 0;
        at += length;
    }
    if (valid)
        return text;
    std::string utf8;
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += (char)c;
        } else {
            // Latin-1 codes equal the Unicode ones, so a byte from 0x80 up becomes two: E9 gives
            // C0 | 3 = C3 and 80 | 29 = A9.
            utf8 += (char)(0xC0 | (c >> 6));
            utf8 += (char)(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string PromptDataPath(const std::string &name) {
    return std::string("res://") + PROMPT_DATA_FOLDER + "/" + name;
}

std::string PromptSavedName(const std::string &name) {
    // The search is case-sensitive and looks anywhere in the name: "a.xml.bak" stays as it is,
    // while "level" becomes "level.xml".
    if (name.find(PROMPT_SAVE_EXTENSION) != std::string::npos)
        return name;
    return name + PROMPT_SAVE_EXTENSION;
}

const char *PromptNameProblem(const std::string &name) {
    if (name.empty())
        return "Type a file name.";
    size_t start = 0;
    // Runs one step past the last character so that the final part is checked as well: "levels/"
    // ends in an empty part and is refused, as is "a//b".
    for (size_t at = 0; at <= name.size(); ++at) {
        if (at < name.size() && name[at] == ':')
            return kOutsideData;
        if (at < name.size() && name[at] != '/' && name[at] != '\\')
            continue;
        std::string folder = name.substr(start, at - start);
        if (folder.empty() || folder == "..")
            return kOutsideData;
        start = at + 1;
    }
    return nullptr;
}

std::vector<std::string> PromptWrap(const std::string &text, float width,
                                    const std::function<float(const std::string &)> &measure) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // The longest run of whole characters from start that fits (at least one character).
        size_t end = start, fits = start, last_space = std::string::npos;
        while (end < text.size()) {
            size_t next = end + 1;
            // Steps over continuation bytes, so a line never ends inside a valid character.
            while (next < text.size() && ((unsigned char)text[next] & 0xC0) == 0x80)
                ++next;
            // The first character of a line is taken whatever its width; without that a very small
            // width would never move start on and the loop would not end.
            if (fits > start && measure(text.substr(start, next - start)) > width)
                break;
            if (text[end] == ' ')
                last_space = end;
            fits = end = next;
        }
        // When text remains, the line goes back to its last space. If "load the f" is what fits of
        // "load the file", last_space is 8, fits becomes 9 and the next line begins at "file". A
        // word too long for the line has no such space and is cut where it stops fitting.
        if (fits < text.size() && last_space != std::string::npos && last_space > start)
            fits = last_space + 1;
        std::string line = text.substr(start, fits - start);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
        start = fits;
        // Spaces around a break belong to neither line, so a continued line does not start
        // indented.
        while (start < text.size() && text[start] == ' ')
            ++start;
    }
    return lines;
}

TextPrompt::TextPrompt(PromptKind kind, const std::string &title, const std::string &text,
                       const std::vector<std::string> &names, FileCheck exists)
    : kind_(kind), title_(title), names_(names), exists_(std::move(exists)) {
    // The current value is shown as it would be typed: whole characters, no controls.
    Apply(PromptInput{PromptInput::TEXT, PromptTextAsUtf8(text)});
}

void TextPrompt::Filter() {
    shown_.clear();
    for (const std::string &name : names_)
        if (ContainsIgnoringCase(name, text_))
            shown_.push_back(name);
    // The index referred to the old list, so after any change of the text the typed text counts
    // again.
    chosen_ = -1;
}

TextPrompt::State TextPrompt::Apply(const PromptInput &input) {
    switch (input.kind) {
    case PromptInput::TEXT: {
        bool left_out = false;
        for (size_t at = 0; at < input.text.size();) {
            size_t length = Utf8Length(input.text, at);
            if (length == 0) {
                // Only one byte is skipped, so whole characters after a broken sequence are still
                // found.
                ++at;
                continue;
            }
            unsigned char first = (unsigned char)input.text[at];
            bool control = length == 1 && (first < 0x20 || first == 0x7F);
            // The limit counts bytes, and each character is tried by itself: at 499 bytes a
            // two-byte character is left out, but a one-byte character after it still goes in.
            if (!control && text_.size() + length <= MAX_BYTES)
                text_.append(input.text, at, length);
            else if (!control)
                left_out = true;
            at += length;
        }
        // Typing that is not taken is said, not lost without a word.
        message_ = left_out ? "At most " + std::to_string(MAX_BYTES) +
                                  " characters fit here; the typing after them was left out."
                            : std::string();
        Filter();
        return EDITING;
    }
    case PromptInput::BACKSPACE:
        if (!text_.empty()) {
            size_t end = text_.size() - 1;
            // Moves back over continuation bytes to the lead byte, so both bytes of C3 A9 go with
            // one press.
            while (end > 0 && ((unsigned char)text_[end] & 0xC0) == 0x80)
                --end;
            text_.erase(end);
        }
        message_.clear();
        Filter();
        return EDITING;
    case PromptInput::UP:
        // Going up from the first name gives -1, which returns to the typed text.
        if (chosen_ >= 0)
            --chosen_;
        return EDITING;
    case PromptInput::DOWN:
        // With nothing listed, 0 < 0 fails and chosen_ stays -1.
        if (chosen_ + 1 < (int)shown_.size())
            ++chosen_;
        return EDITING;
    case PromptInput::ENTER:
        return Accept() ? ACCEPTED : EDITING;
    case PromptInput::ESCAPE:
        return CANCELLED;
    }
    return EDITING;
}

bool TextPrompt::Accept() {
    // A value is taken as it stands, even empty; the checks below are for file names.
    if (kind_ == PromptKind::VALUE) {
        answer_ = text_;
        return true;
    }
    // A chosen name wins over the typed text. Its backslashes become slashes before the checks, so
    // the name checked and the name answered are spelled alike.
    std::string name = chosen_ >= 0 ? shown_[(size_t)chosen_] : text_;
    for (char &c : name)
        if (c == '\\')
            c = '/';
    if (const char *problem = PromptNameProblem(name)) {
        message_ = problem;
        return false;
    }
    // What the file system refuses would close the prompt and then not be written (or read):
    // a save is asked of the name it will write, with the save's own check, lengths on disk
    // included.
    const bool saving = kind_ == PromptKind::SAVE_FILE;
    auto problem_of = [saving](const std::string &file) {
        std::string path = PromptDataPath(file);
        return saving ? KVFS_SaveNameProblem(path.c_str()) : KVFS_FileNameProblem(path.c_str());
    };
    std::string written = saving ? PromptSavedName(name) : name;
    if (const char *problem = problem_of(written)) {
        message_ = problem;
        // The name as typed would do: the reason lies in what the save adds.
        if (written != name && problem_of(name) == nullptr)
            message_ +=
                std::string(" The name is saved with \"") + PROMPT_SAVE_EXTENSION + "\" added.";
        return false;
    }
    if (kind_ == PromptKind::OPEN_FILE) {
        // Without a FileCheck the name is accepted unasked.
        if (exists_ && !exists_(name)) {
            message_ = std::string("There is no file ") + PROMPT_DATA_FOLDER + "/" + name + ".";
            return false;
        }
        answer_ = std::string(PROMPT_DATA_FOLDER) + "/" + name;
    } else {
        // The extension is not added to the answer: "levels\a" is checked as "levels/a.xml" but
        // answered as "levels/a".
        answer_ = name;
    }
    return true;
}

bool LinuxRunPrompt(TextPrompt *prompt, PromptScreen *screen) {
    {
        // Input queued before this point is kept and becomes the prompt's first batch.
        std::lock_guard<std::mutex> lock(host_lock);
        host_screen = screen;
        host_open = true;
    }
    TextPrompt::State state = TextPrompt::EDITING;
    PromptScreen::TimePoint shown_at;
    bool shown = false;
    while (state == TextPrompt::EDITING) {
        // Looked at before the input, so a quit cancels even when an Enter is already waiting.
        if (QuitRequested()) {
            state = TextPrompt::CANCELLED;
            break;
        }
        std::deque<PromptInput> batch;
        {
            std::lock_guard<std::mutex> lock(host_lock);
            // Swapping keeps the lock short: posting threads never wait while the input is applied
            // or the screen drawn.
            batch.swap(host_inputs);
        }
        bool changed = !batch.empty();
        // What follows an Enter or Escape that ended the prompt is not applied.
        for (const PromptInput &input : batch)
            if (state == TextPrompt::EDITING)
                state = prompt->Apply(input);
        if (state != TextPrompt::EDITING)
            break;
        if (!screen) {
            // Nobody can type without a window: what was posted is all there is.
            if (batch.empty())
                state = TextPrompt::CANCELLED;
            // Without a screen there is no wait: the next pass takes what has been posted since,
            // and an empty batch then cancels.
            continue;
        }
        PromptScreen::TimePoint now = std::chrono::steady_clock::now();
        // Drawn at first, after input, and otherwise once kPromptRedraw has passed.
        if (!shown || changed || now - shown_at >= kPromptRedraw) {
            screen->Show(*prompt);
            shown = true;
            shown_at = now;
        }
        // Input posted during the drawing is not delayed, because its Wake also ends a wait that
        // has yet to begin.
        screen->WaitFor(std::chrono::steady_clock::now() + kPromptPoll);
    }
    {
        // After this block no poster can reach the screen, so the caller may destroy it once this
        // function returns. Leftover input goes too, so that it does not type into the next
        // prompt.
        std::lock_guard<std::mutex> lock(host_lock);
        host_screen = nullptr;
        host_open = false;
        host_inputs.clear();
    }
    return state == TextPrompt::ACCEPTED;
}

bool LinuxPromptOpen() { return host_open.load(); }

void LinuxPostPromptInput(const PromptInput &input) {
    std::lock_guard<std::mutex> lock(host_lock);
    host_inputs.push_back(input);
    // Wake runs under host_lock, which keeps LinuxRunPrompt from withdrawing the screen meanwhile.
    // An implementation must therefore not call back into functions that take this lock.
    if (host_screen)
        host_screen->Wake();
}

void LinuxClearPromptInput() {
    std::lock_guard<std::mutex> lock(host_lock);
    host_inputs.clear();
}

bool LinuxPromptTakeEvent(const SDL_Event &event) {
    if (!LinuxPromptOpen())
        return false;
    PromptInput input{PromptInput::TEXT, ""};
    switch (event.type) {
    case SDL_KEYDOWN:
        // Tested first, because the return after the key handling takes every other key press.
        if (IsShellKey(event.key))
            return false;
        if (InputOfKey(event.key, &input))
            LinuxPostPromptInput(input);
        // Taken even when the key means nothing to the prompt, so that the game does not react to
        // it.
        return true;
    case SDL_TEXTINPUT:
        input.text = event.text.text;
        LinuxPostPromptInput(input);
        return true;
    // Text still being composed is taken but not queued; only the finished text of SDL_TEXTINPUT
    // is typed.
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}
