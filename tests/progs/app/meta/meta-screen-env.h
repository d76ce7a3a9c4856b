// What the tests of the level sets, the hall, the talk screen, the previews and the postcard run
// on: the front-end screens' fixture (the framework booted headless over a temporary tree,
// screens preloaded for a test and forgotten afterwards), with a profile of the test's own made
// active, the platform's extension requests noted with their texts, and the screens taking input
// as they do once the loading screen has preloaded them all; a world map under the screens for
// those that save its progress or draw its level preview. Test thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "front-end-env.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/world-map.h"
#include "physics/world-preview.h"
#include "world-map-test-access.h"

// A custom-drawn box for a screen's level preview, 200 x 100 around the screen's middle.
inline const char kPreviewBoxUI[] = "CreateComp (\"Marker\", \"Preview\");\n"
                                    "SetProperty (\"marker.area_width\", 200);\n"
                                    "SetProperty (\"marker.area_height\", 100);\n"
                                    "SetProperty (\"align\", \"HCENTER VCENTER\");\n"
                                    "SetProperty (\"position\", 0.5, 0.5);\n"
                                    "SetProperty (\"custom_draw\", 1);\n";

class MetaScreenTest : public FrontEndTest {
  protected:
    void TearDown() override {
        // The map's preview holds bitmaps of this test's core.
        g_WorldMap.FreePreview();
        if (map_used_) {
            g_WorldMap.FreeCells();
            WorldMapTestAccess(g_WorldMap).name = OwnedString();
        }
        FrontEndTest::TearDown();
        if (booted_)
            g_ActiveProfile = saved_profile_;
    }

    // The boot and its first frame, then the test's profile.
    void Start(bool developer = false, const std::vector<std::string> &events = {},
               const std::string &features = "NO_MULTITHREADED_SAVING") {
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            extensions.emplace_back(key ? key : "", parameter ? parameter : "");
        };
        Boot(features, "MOUSE", developer, events);
        FirstFrame();
        booted_ = true;
        g_ScreenManager.SetAllScreensPreloaded(true);
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
    }

    // The world map holds a map of that name, 2 x 2 cells, none conquered.
    void UseWorldMap(const char *name) {
        map_used_ = true;
        WorldMapTestAccess(g_WorldMap).name = name;
        g_WorldMap.SetSize(2, 2, nullptr);
    }
    // The level file the world map's preview was last loaded from; "" without one.
    static std::string PreviewedFile() {
        if (WorldMapTestAccess(g_WorldMap).preview == nullptr ||
            WorldMapTestAccess(g_WorldMap).preview->GetWorldFile().IsNull())
            return "";
        return WorldMapTestAccess(g_WorldMap).preview->GetWorldFile().Get();
    }

    // Frames of the screen manager alone (no core frame), so fades and updates run.
    void Update(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt)
            g_ScreenManager.Update(dt);
    }

    // The platform requests of that key, their texts in order.
    std::vector<std::string> Requests(const std::string &key) const {
        std::vector<std::string> texts;
        for (const auto &request : extensions)
            if (request.first == key)
                texts.push_back(request.second);
        return texts;
    }

    Profile profile;
    std::vector<std::pair<std::string, std::string>> extensions;

  private:
    Profile *saved_profile_ = nullptr;
    bool booted_ = false;
    bool map_used_ = false;
};
