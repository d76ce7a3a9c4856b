// What the behaviour tests share: the physics world environment with the nine game behaviours
// made after "DEFAULT" and "RECORDER", the kv-level recorder's calls picked by row, and bitmaps
// written on demand, with frames where asked. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap-sequence.h"
#include "input.h"
#include "physics-world-env.h"
#include "physics/game-behaviors.h"

class GameBehaviorEnv : public PhysicsWorldEnv {
  public:
    GameBehaviorEnv() {
        // Numbered frame files, as the core's start-up installs them.
        KVI_InstallBitmapSequenceLoaders();
        manager.SetWorldBounds(WorldRect(-100.0f, -100.0f, 100.0f, 100.0f));
        physics.recorder.Clear();
    }
    ~GameBehaviorEnv() {
        for (int key : {65, 68, 87})
            KV_SetKeyState(key, 0);
        KVI_SetBitmapSourceLoaders(nullptr);
    }

    // A bitmap of that size at res://<name>; with frames, the numbered files "<stem>0000.png"...
    // of a name "<stem>*.png".
    void WriteBitmap(const std::string &name, int width, int height, int frames = 0) {
        if (frames == 0) {
            ASSERT_TRUE(physics.env.WriteImage(name, width, height, Rgba{9, 9, 9, 255}));
            return;
        }
        size_t star = name.find('*');
        ASSERT_NE(std::string::npos, star);
        for (int i = 0; i < frames; i++) {
            char number[16];
            snprintf(number, sizeof(number), "%.4d", i);
            ASSERT_TRUE(
                physics.env.WriteImage(name.substr(0, star) + number + name.substr(star + 1), width,
                                       height, Rgba{9, 9, 9, 255}));
        }
    }

    // A shape of its own with that behaviour and the further info nodes.
    ActorShape *Behaving(const std::string &behavior, const std::string &more = "",
                         const std::string &geometry = BoxArray()) {
        return Shape(behavior + std::to_string(shapes_made++),
                     InfoNode("behavior", behavior) + more, geometry);
    }

    std::vector<KvRecorder::Call> Calls(const std::string &row) const {
        return physics.recorder.Calls(row);
    }
    // The rows of the drawing calls in order, those of the state included.
    std::vector<std::string> Rows() const { return physics.recorder.Rows(); }

    // Moves the engine clock forwards (it never goes back) to the next time that is that many
    // milliseconds into the two-second turn of the actors' wobbles.
    void SetWaveTime(int32_t ms) {
        int32_t ahead = ((ms - kv->GetTime()) % 2000 + 2000) % 2000;
        physics.env.clock.AdvanceMs((double)ahead);
    }

    int shapes_made = 0;
    ActorBehaviorSwing swing{"SWING"};
    ActorBehaviorBombCrate bomb_crate{"BOMB_CRATE"};
    ActorBehaviorGrenade grenade{"GRENADE"};
    ActorBehaviorCollectible collectible{"COLLECTIBLE"};
    ActorBehaviorCopter copter{"COPTER"};
    ActorBehaviorTank tank{"TANK"};
    ActorBehaviorBumper bumper{"BUMPER"};
    ActorBehaviorHuman human{"HUMAN"};
    ActorBehaviorTrooper trooper{"TROOPER"};
};
