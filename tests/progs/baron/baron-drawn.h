// Where recorded drawing lands on the screen: a walk over a KvRecorder's calls that keeps the
// transforms pushed and not yet popped, each applied after those pushed before it, and hands each
// other call to the caller with the transform in force (identity when none is). Test thread.
#pragma once

#include <functional>
#include <vector>

#include "korva-math.h"
#include "kv-recorder.h"

// A point of a drawing call through a transform in force.
inline Vector2 Transformed(const Matrix4 &t, const Vector2 &p) {
    return Vector2(t.m[0] * p.x + t.m[1] * p.y + t.m[3], t.m[4] * p.x + t.m[5] * p.y + t.m[7]);
}

// Each call but the transforms' pushes and pops, in order, with the transform in force; the walk
// stops when visit answers false.
inline void WalkDrawn(const std::vector<KvRecorder::Call> &calls,
                      const std::function<bool(const KvRecorder::Call &, const Matrix4 &)> &visit) {
    std::vector<Matrix4> stack = {Matrix4::Translation(0.0f, 0.0f)};
    for (const KvRecorder::Call &call : calls) {
        if (call.row == "PushTransform" && call.numbers.size() == 16) {
            Matrix4 pushed;
            for (int i = 0; i < 16; i++)
                pushed.m[i] = (float)call.numbers[(size_t)i];
            Matrix4 top;
            top.Multiply(stack.back(), pushed);
            stack.push_back(top);
        } else if (call.row == "PopTransform" && stack.size() > 1) {
            stack.pop_back();
        } else if (!visit(call, stack.back())) {
            return;
        }
    }
}
