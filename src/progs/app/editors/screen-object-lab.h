// The object editor "ObjectLab": one actor definition at a time, taken from the shape cache and
// so shared with every actor made of it: its physical values on sliders, its body type, tags,
// material and behaviour through the platform's value prompts, and its collision outline, placed
// and dragged point by point over its enlarged bitmap; Save writes the actor file back. Reached
// only from scripts (PushScreen); developer mode. Frame thread (Load also on a screen loader
// thread).
#pragma once

#include <cstdint>

#include "editors/editor-status.h"
#include "korva-math.h"
#include "screens/screen.h"

class ActorShape;

class ScreenObjectLab : public Screen {
  public:
    // Most points a polygon and a chain can have.
    static constexpr int kMaxPolygonPoints = 8;
    static constexpr int kMaxChainPoints = 64;
    // What a press took when it was no outline point.
    static constexpr int32_t kNoPoint = -1;
    static constexpr int32_t kCircleCentre = -2;

    ScreenObjectLab();

    bool Load() override;
    void Draw(float dt) override;
    // The actor files listed again, both lists filled (the first actor file selected), no drag,
    // every listed shape loaded, the status empty.
    void OnEnter() override;
    // The status message's reading time runs on.
    void Update(float dt) override;
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;

    // The cached shape of the actor file; a shape without material gets "REFERENCE".
    void SelectObject(const char *file_name);
    // The sliders (hit points and damage in hundreds) and their texts.
    void ShowValues();
    // The shape's name, body type, tags, behaviour, material and bitmap.
    void ShowInfo();
    // Shows the text in "Status": what was done fades once there was time to read it; what was
    // refused (fades false) stays until the next message.
    void SetStatus(const char *text, bool fades = true);
    // The same for a text about a name the designer typed: before + name + after, the name
    // shortened in its middle where the whole would reach the buttons.
    void SetStatus(const char *before, const char *name, const char *after, bool fades);
    // The line of "Materials" whose text is the name; none when no line has it.
    void SelectMaterialLine(const char *name);
    void FillLists();
    void FillObjectList();
    void FillMaterialList();
    // The bitmap at the fitted zoom with the outline over it; fits zoom and the grid centre.
    void DrawShape();

    // Each coordinate becomes the integer part of its value + 0.5.
    static Vector2 SnapToPixel(const Vector2 &point);

  private:
    friend struct ScreenObjectLabTestAccess;

    // An event's point in shape pixels.
    Vector2 ToShapePixels(const KvEvent *event) const;
    bool IsInEditArea(const KvEvent *event);
    void OnButtonDown(const Vector2 &point);
    // Appends a point to the outline and drags it.
    void AppendPoint(const Vector2 &point);
    // The dragged point (an outline point or the circle's centre) moved there.
    void MoveDraggedPoint(const Vector2 &point);
    // Asks the platform for a new value; null when nobody answers.
    const char *AskValue(const char *what, const char *current);
    // The answers to the Type, Material and Behavior prompts: a name that is known is taken;
    // any other leaves the value and the status line says so.
    void AnswerType(const char *answer);
    void AnswerMaterial(const char *answer);
    void AnswerBehavior(const char *answer);
    // Says on the status line that the answer names no such thing and what stays (a null or
    // empty name: none).
    void RefuseAnswer(const char *what, const char *answer, const char *stays);
    // The status line's right end: short of the buttons' column.
    float TextRightEdge();
    void DrawOutlinePoints(bool closed);
    // The names of "Objects" fitted to their column again when it has widened since they were
    // (an icon still loading when the list was filled).
    void FitObjectNames();

    ActorShape *shape_;
    float zoom_;          // screen pixels per shape pixel; 0 until a draw fitted it
    Vector2 grid_center_; // screen position of the shape's origin
    // The index of the outline point being dragged, kCircleCentre or kNoPoint.
    int32_t dragged_point_;
    int32_t fitted_icon_column_; // the icon column the object names were fitted to; -1 for none
    EditorStatusLine status_;
};
