// The logo splash "LogoSplash": the studio's logo fades in from black over the loading screen,
// stays for two seconds of its own clock and fades out, and the screen filter's grain is off
// meanwhile. Clicks and keys are used up while it shows. One global object; frame thread.
#pragma once

#include "screens/screen.h"

class ScreenLogoSplash : public Screen {
  public:
    ScreenLogoSplash();

    // The UI, fades of two thirds of a second each way, the clock at 0.
    bool Load() override;
    // The grain vanishes at once.
    void OnEnter() override;
    void Update(float dt) override;
    // The logo under black that lifts as the screen fades in.
    void Draw(float dt) override;
    void OnLeave() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;

    // Once per entry: the grain comes back to its default strength over a second.
    void RestoreNoise();

  private:
    friend struct ScreenLogoSplashTestAccess;

    float splash_timer_; // seconds shown, counted from half faded in
    bool noise_restored_;
};

extern ScreenLogoSplash g_ScreenLogoSplash;
