/*
 * Moves one scroll value by dragging, by coasting after release or by a timed move, and bounds it
 * as limit_type says. BeginDrag, Drag and EndDrag form one gesture, and EndDrag turns the recent
 * samples into the velocity that Update then spends. Drag moves value at once for STOP and SPRING
 * but only sets target for SMOOTH_DRAG and NONE, which follow in Update. A move begun by MoveTo
 * takes precedence: while it runs, Update returns before it looks at the limit type.
 */
#include "components/scroll-axis.h"

#include <math.h>

#include "korva-math.h"
#include "korva-string.h"

namespace {

// The order must match ScrollLimitType, since an index here is cast straight to the enum and back.
const char *const kLimitWords[] = {"SPRING", "STOP", "SMOOTH_STOP", "SMOOTH_DRAG", "NONE"};
const int kLimitWordCount = (int)(sizeof(kLimitWords) / sizeof(kLimitWords[0]));

// A drag shows at most this much beyond a SPRING limit, and reaches it at twice the overshoot.
const float kSpringReach = 50.0f;
const float kSpringFullPull = 100.0f;
// A press that moved further than this is a drag, not a click.
const float kClickDistance = 10.0f;
const float kMomentumLimit = 10.0f;
// Per second of free motion: fast flings coast, slow ones stop quickly, and below the rest speed
// the motion ends.
const float kFastDecay = 0.025f;
const float kSlowDecay = 0.001f;
const float kFastSpeed = 100.0f;
const float kRestSpeed = 10.0f;
const float kMomentumDecay = 0.000025f;
const float kSpringPull = 15.0f;
const float kSpringDamping = 0.8f;
const float kGlideRate = 10.0f;

// Zero counts as positive.
bool SameSign(float a, float b) { return (a >= 0.0f) == (b >= 0.0f); }

} // namespace

const char *ScrollLimitTypeWord(int limit_type) {
    return limit_type >= 0 && limit_type < kLimitWordCount ? kLimitWords[limit_type]
                                                           : kLimitWords[SCROLL_LIMIT_SPRING];
}

ScrollLimitType ScrollLimitTypeFromWord(const char *word) {
    for (int i = 0; i < kLimitWordCount; i++)
        if (KV_StrEqual(word, kLimitWords[i]))
            return (ScrollLimitType)i;
    return SCROLL_LIMIT_SPRING;
}

// Never passes b: from 0 towards 10 a step of 15 gives 10. The step must not be negative.
float ApproachValue(float a, float b, float step) {
    if (a < b)
        return KV_Min(a + step, b);
    if (a > b)
        return KV_Max(a - step, b);
    return b;
}

float EaseInSine(float t) { return 1.0f - cosf(t * kPi / 2.0f); }

float EaseOutSine(float t) { return sinf(t * kPi / 2.0f); }

// Limits given the wrong way round collapse onto the minimum: (10, 4) makes both 10. The value
// itself is not moved here.
void ScrollAxis::SetLimits(float new_min, float new_max) {
    min = new_min;
    max = KV_Max(new_min, new_max);
}

// Keeps the newest kMaxSamples values, oldest first, so that EndDrag finds the oldest at index 0.
void ScrollAxis::AddSample(float sample) {
    if (num_samples == kMaxSamples) {
        for (int i = 1; i < kMaxSamples; i++)
            samples[i - 1] = samples[i];
        num_samples--;
    }
    samples[num_samples++] = sample;
}

void ScrollAxis::BeginDrag() {
    held = true;
    latched = false;
    // start anchors the whole gesture: Drag's offset counts from here, not from the previous Drag.
    target = start = value;
    moved = false;
    if (KV_Abs(drag_momentum) < 2.0f)
        velocity = 0.0f;
}

void ScrollAxis::Drag(float offset) {
    if (!held)
        return;
    if (KV_Abs(offset) > kClickDistance)
        moved = true;
    // Momentum adds up steps in one direction and restarts on a turn: from rest at 0, offsets 4, 9
    // and 7 give 4, 9 and then -2.
    float step = start + offset - target;
    if (SameSign(step, drag_momentum))
        drag_momentum += step;
    else
        drag_momentum = step;
    target = truncf(start + offset);
    latched = false;
    // Taken before value changes, so a release straight after this drag can measure its last step.
    AddSample(value);
    switch (limit_type) {
    case SCROLL_LIMIT_SMOOTH_DRAG:
        target = KV_Clamp(target, min, max);
        break;
    case SCROLL_LIMIT_STOP:
        value = KV_Clamp(target, min, max);
        break;
    case SCROLL_LIMIT_SPRING:
        // An overshoot of d shows as d - d^2/200: 50 at d = 100 and beyond.
        if (target < min) {
            float d = min - target;
            target =
                d < kSpringFullPull ? target + d * d / (4.0f * kSpringReach) : min - kSpringReach;
        } else if (target > max) {
            float d = target - max;
            target =
                d < kSpringFullPull ? target - d * d / (4.0f * kSpringReach) : max + kSpringReach;
        }
        value = target;
        break;
    default: // NONE follows in Update; SMOOTH_STOP stays
        break;
    }
}

void ScrollAxis::EndDrag() {
    // Cleared even when nothing is held, so a caller that tells clicks from drags must read moved
    // before this call.
    moved = false;
    if (!held)
        return;
    held = false;
    if (fling_block_time > 0.0f)
        return;
    // Without a frame behind the release there is no speed to measure.
    if (num_samples == 0 || !(last_dt > 0.0f)) {
        velocity = 0.0f;
        return;
    }
    float newest = samples[num_samples - 1];
    // If value changed since the last sample, that step gives the speed: 8 units in a 0.016 s
    // frame make 500 per second. Otherwise the travel since the oldest sample is spread over two
    // frames.
    if (value != newest)
        velocity = (value - newest) / last_dt;
    else
        velocity = (value - samples[0]) / (2.0f * last_dt);
}

void ScrollAxis::MoveTo(float new_target, float duration, bool with_ease_in, bool with_ease_out) {
    start = value;
    target = KV_Clamp(new_target, min, max);
    ease_in = with_ease_in;
    ease_out = with_ease_out;
    moving = true;
    if (duration > 0.0f) {
        rate = 1.0f / duration;
        progress = 0.0f;
    } else {
        rate = 1.0f;
        progress = 1.0f;
        // Without a duration the move ends inside this call: progress is already 1, so Update puts
        // value on target and clears moving.
        Update(0.0f);
    }
}

void ScrollAxis::Update(float dt) {
    last_dt = dt;
    // Raising the factor to dt makes the decay depend on time, not on the number of frames.
    drag_momentum =
        KV_Clamp(drag_momentum, -kMomentumLimit, kMomentumLimit) * powf(kMomentumDecay, dt);
    AddSample(value);
    if (fling_block_time > 0.0f)
        fling_block_time -= dt;
    // A scripted move runs to its end whatever the limit type: an axis left moving would shut
    // its owner's presses out for good.
    if (moving) {
        progress += dt * rate;
        if (progress >= 1.0f) {
            progress = 1.0f;
            moving = false;
            // The end of a move also drops a drag in progress; further Drag calls do nothing until
            // BeginDrag.
            held = false;
            velocity = 0.0f;
        }
        float e = progress;
        if (ease_in)
            e = EaseInSine(e);
        if (ease_out)
            e = EaseOutSine(e);
        value = KV_Clamp(start * (1.0f - e) + target * e, min, max);
        return;
    }
    switch (limit_type) {
    case SCROLL_LIMIT_SPRING:
    case SCROLL_LIMIT_STOP:
    case SCROLL_LIMIT_NONE:
        UpdateLimited(dt);
        break;
    case SCROLL_LIMIT_SMOOTH_DRAG:
        // Covers a share of the gap: with 100 to go and dt 0.02 it moves 20. From dt 0.1 on it
        // lands on target.
        value = ApproachValue(value, target, KV_Abs(target - value) * kGlideRate * dt);
        break;
    default: // SMOOTH_STOP
        break;
    }
}

void ScrollAxis::UpdateLimited(float dt) {
    if (!held) {
        value += velocity * dt;
        velocity *= powf(KV_Abs(velocity) < kFastSpeed ? kSlowDecay : kFastDecay, dt);
        if (KV_Abs(velocity) < kRestSpeed)
            velocity = 0.0f;
        if (limit_type == SCROLL_LIMIT_SPRING) {
            if (value < min) {
                // At 20 below min and dt 0.02 the pull is 6, leaving 14. The checks below stop
                // value at min and hold it within kSpringReach.
                value += kSpringPull * (min - value) * dt;
                velocity *= kSpringDamping;
                if (value > min)
                    value = min;
                else if (value < min - kSpringReach) {
                    value = min - kSpringReach;
                    velocity = 0.0f;
                }
            } else if (value > max) {
                value -= kSpringPull * (value - max) * dt;
                velocity *= kSpringDamping;
                if (value < max)
                    value = max;
                else if (value > max + kSpringReach) {
                    value = max + kSpringReach;
                    velocity = 0.0f;
                }
            }
        }
    } else if (!latched) {
        // Each Drag clears latched, so target is copied once per drag event; this is how NONE
        // follows the finger.
        value = target;
        latched = true;
    }
    // Bounds coasting and dragging alike, as Drag leaves target unclamped for STOP and the copy
    // above can carry value past a limit.
    if (limit_type == SCROLL_LIMIT_STOP)
        value = KV_Clamp(value, min, max);
}
