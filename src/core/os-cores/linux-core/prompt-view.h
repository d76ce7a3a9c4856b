// The prompts that answer the program's extension calls for a value ("EditValue: <what>", with
// the current value as parameter), a file to open ("OpenFileDialog") and a name to save under
// ("SaveFileDialog"; the parameter's first text names the kind of file). The prompt is drawn
// over the game's picture in the game window, by the frame thread inside the frame that asked:
// the caller waits for the answer, so the frame waits with it (see text-prompt.h).
// Frame thread (the tick's); without a window (tests) the prompt runs on the input posted before.
#pragma once

#include "frame-driver.h"
#include "text-prompt.h"

// Whether the extension key asks for a prompt.
bool LinuxIsPromptKey(const char *key);

// Shows the prompt the key asks for and answers with what the player typed or chose, or null
// when the prompt was cancelled (Escape, quitting) or cannot be shown: asked on another thread
// than the running frame's while the game window is up. The answer stays valid until the next
// prompt.
const char *LinuxPromptExtension(const char *key, const char *parameter);

// The names of the files inside the data folder: the data package's members and the loose files
// beside it (the editors' saves), sorted, each once; a save's temporary files are no such names.
std::vector<std::string> LinuxListDataFiles();

// The prompt over the game on a tick's surface. Made and destroyed inside the tick, under its
// context lock: it keeps the game's picture on creation (a second prompt of the same frame takes
// the one the first kept), and the core's drawing state around each showing.
class WindowPromptScreen : public PromptScreen {
  public:
    explicit WindowPromptScreen(FrameSurface *surface);
    ~WindowPromptScreen() override;
    WindowPromptScreen(const WindowPromptScreen &) = delete;
    WindowPromptScreen &operator=(const WindowPromptScreen &) = delete;

    void Show(const TextPrompt &prompt) override;
    // The context lock is let go meanwhile, so the main thread can resize the backbuffer.
    void WaitFor(TimePoint deadline) override;
    void Wake() override;

  private:
    FrameSurface *surface_;
};
