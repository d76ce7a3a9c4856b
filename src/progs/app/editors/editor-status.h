// The editors' status line: a message that reports something done stays in full long enough to
// be read, then fades; one that says what went wrong stays until the next message. Each time an
// editor opens, its line starts hidden and empty. Frame thread.
#pragma once

class UIComp;

class EditorStatusLine {
  public:
    // Seconds a message that fades stays in full first: a second and a half to find it, and about
    // fifteen characters a second to read it; at least four seconds.
    static float ReadingTime(const char *text);

    // The status component shows the text at once; with fades it starts fading once its reading
    // time has passed (Update), else it stays.
    void Show(UIComp *status, const char *text, bool fades);
    // The same for a text about a name: before + name + after, shown within what lies between
    // the component's left edge and right_x (screen pixels) with the name shortened in its middle
    // where the whole would not fit, so that what is said about it is read whole.
    void ShowAbout(UIComp *status, const char *before, const char *name, const char *after,
                   bool fades, float right_x);
    // The reading time runs on; when it is over, the message starts fading.
    void Update(UIComp *status, float dt);
    // Hidden and empty, with nothing left to fade.
    void Clear(UIComp *status);

  private:
    // Seconds until the message starts fading; below 0 for a message that stays or has gone.
    float fades_in_ = -1.0f;
};
