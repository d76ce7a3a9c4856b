// One axis of kinetic scrolling: a scroll value that follows a finger while it is held, keeps the
// finger's speed when it is let go and slows down, resists or stops at two limits, and can be
// moved by a script with eased motion over a given time. Scrolling components own one per axis
// and feed it from pointer events, in content units, with the frame time as the only clock.
// A plain value type (copying copies the sample history too). Frame thread.
#pragma once

#include <cstdint>

// How an axis's limits act. The values are stored; the words are the ones scripts write.
enum ScrollLimitType : int32_t {
    SCROLL_LIMIT_SPRING = 0,      // a drag past a limit meets resistance, at most 50 units, and
                                  // the value springs back after the release
    SCROLL_LIMIT_STOP = 1,        // the value never leaves [min, max]
    SCROLL_LIMIT_SMOOTH_STOP = 2, // stored and written back; neither drags nor flings move it
    SCROLL_LIMIT_SMOOTH_DRAG = 3, // the value glides to the clamped drag target; no fling
    SCROLL_LIMIT_NONE = 4,        // no limits: follows the finger and flings freely
};

// "SPRING" ... "NONE"; SPRING for a value outside the table.
const char *ScrollLimitTypeWord(int limit_type);
// The type of a word, compared exactly; SPRING for any other word and for null.
ScrollLimitType ScrollLimitTypeFromWord(const char *word);

// a moved toward b by step without passing it (b itself when they are equal).
float ApproachValue(float a, float b, float step);
// Sine easing of t in 0..1, single precision.
float EaseInSine(float t);
float EaseOutSine(float t);

struct ScrollAxis {
    static const int kMaxSamples = 5;

    // Whether the owner feeds and updates this axis; the axis's own operations do not test it.
    bool enabled = true;
    // Seconds during which a release produces no fling; counts down in Update.
    float fling_block_time = 0.0f;
    float value = 0.0f;
    int32_t limit_type = SCROLL_LIMIT_SPRING;
    float min = 0.0f;
    float max = 500.0f; // never below min after SetLimits
    // The drag target while held, or the end point of a MoveTo.
    float target = 0.0f;
    // Units per second of the free motion after a release.
    float velocity = 0.0f;
    // Sum of the recent drag steps in one direction, clamped to +-10 and decaying fast: a calm
    // press stops a running fling, a press amid quick repeated flicks does not.
    float drag_momentum = 0.0f;
    bool moving = false;   // a MoveTo runs
    float progress = 0.0f; // 0 to 1 along it
    float start = 0.0f;    // value at the start of the MoveTo, or at the press
    // The latest values, oldest first; the release measures the finger's speed from them.
    float samples[kMaxSamples] = {};
    int num_samples = 0;
    bool moved = false;   // the current press dragged more than 10 units: no longer a click
    bool held = false;    // a finger holds the axis
    float last_dt = 0.0f; // of the latest Update, seconds
    bool latched = false; // Update has taken over the drag target since the latest drag step
    float rate = 0.0f;    // 1 / duration of the running MoveTo
    bool ease_in = false;
    bool ease_out = false;

    // min, and max no lower than min.
    void SetLimits(float new_min, float new_max);
    // A finger went down.
    void BeginDrag();
    // The finger is offset content units away from the press point (positive toward larger
    // values). Ignored unless held.
    void Drag(float offset);
    // The finger went up, or the owner cancels the press.
    void EndDrag();
    bool IsClick() const { return !moved; }
    // Eased motion to target (clamped to the limits) over duration seconds; a duration of 0 or
    // less lands on it within the call.
    void MoveTo(float new_target, float duration, bool with_ease_in, bool with_ease_out);
    // One step per frame, also while held.
    void Update(float dt);

  private:
    void AddSample(float sample);
    void UpdateLimited(float dt);
};
