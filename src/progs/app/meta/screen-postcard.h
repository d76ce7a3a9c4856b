// Two small screens that hand a message to the platform and wait for its answer event: the
// postcard "Postcard" (posted to whichever social services the platform offers, one button per
// service, with analytics of what the player did) and the game alert "GameAlert". When the
// platform confirms, each pushes its follow-up screen ("PostcardSecret", "GameAlertSecret") and
// fades itself out. One global object each; frame thread (Load also on the screen loader thread).
#pragma once

#include "korva-string.h"
#include "screens/screen.h"

class ScreenPostcard : public Screen {
  public:
    // The services, each a button of the same name and a platform service.
    static const char *const kServices[3];

    ScreenPostcard();

    bool Load() override;
    // Shows the button of each available service; the first entry for a profile logs which.
    void OnEnter() override;
    void Draw(float dt) override;
    // A service button posts the postcard there; "Back" fades the screen out.
    bool OnCompClicked(UIComp *comp, int code) override;
    // A post confirmed ("POST_OK") is logged, "PostcardSecret" pushed and the screen faded out.
    bool OnInputEvent(KvEvent *event) override;

    // The services the platform reports as available, in the order of kServices, joined by ",".
    static OwnedString GetAvailableServices();
    // "I wish you were here!;<web address>;data/ui/gfx/postcard.png"; the address is the
    // product value "web_url" (empty when none is set).
    static OwnedString GetPostcardText();
};

class ScreenGameAlert : public Screen {
  public:
    static const char *const kAlertText;

    ScreenGameAlert();

    bool Load() override;
    void Draw(float dt) override;
    // "Send" sends the alert; "Back" fades the screen out.
    bool OnCompClicked(UIComp *comp, int code) override;
    // An alert confirmed ("SEND_OK") pushes "GameAlertSecret" and fades the screen out.
    bool OnInputEvent(KvEvent *event) override;
};

extern ScreenPostcard g_ScreenPostcard;
extern ScreenGameAlert g_ScreenGameAlert;
