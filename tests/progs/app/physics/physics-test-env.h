// What the physics tests run on: the bitmap test core (a temporary resource tree searched through
// "res://", a recording renderer and a recording log) with a recording sound implementation that
// accepts every sound file, and the files of every sound the game and its tests name (a name of no
// file takes no record), the kv-level recorder over its interface table, recording doubles of
// the physics audio, effect, screen, developer, achievement and automatic-player services, a
// recording game that a test makes current when it needs one, and no materials, shapes or
// cached data files left over from an earlier test. Test thread only.
#pragma once

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "../game/game-files.h"
#include "bitmap-test-env.h"
#include "core-state.h"
#include "data-man.h"
#include "kv-recorder.h"
#include "physics/actor-material.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"
#include "recording-sound.h"
#include "sound-channels.h"
#include "sound-record.h"

class RecordingAudio : public PhysicsAudio {
  public:
    struct Play {
        std::string sound; // the sound's name
        float volume;
        float pan;
        float pitch;
    };
    std::vector<Play> plays;

    int PlaySound(KvSound *sound, float volume, float pan, float pitch) override {
        plays.push_back(
            {sound != nullptr && sound->name != nullptr ? sound->name : "", volume, pan, pitch});
        return (int)plays.size();
    }
};

// What is drawn, updated and spawned, in order, across the doubles that share it.
using Journal = std::vector<std::string>;

// A particle pool that records what the world asks of it; its own address serves as the pool.
class RecordingParticleLayer : public PhysicsParticleLayer {
  public:
    RecordingParticleLayer(std::string label_, Journal *journal_)
        : label(std::move(label_)), journal(journal_) {}

    void Init(int capacity) override {
        inits.push_back(capacity);
        journal->push_back(label + ".Init");
    }
    void SetScale(float s) override { scale = s; }
    void Update(float dt) override { updates.push_back(dt); }
    void Draw() override {
        draw_scales.push_back(scale);
        journal->push_back(label + ".Draw");
    }
    ParticlePool *GetPool() override { return reinterpret_cast<ParticlePool *>(this); }

    std::string label;
    Journal *journal;
    std::vector<int> inits;
    float scale = 0.0f;
    std::vector<float> updates;
    std::vector<float> draw_scales;
};

// Hands out one distinct handle per effect name, particle layers named "layer1", "layer2" ... in
// the order asked for, and records what was asked and spawned.
class RecordingEffects : public PhysicsEffects {
  public:
    struct Spawn {
        std::string effect;
        ParticlePool *pool;
        Vector2 position;
        float angle;
        float delay;
        bool play_sound;
    };

    explicit RecordingEffects(Journal *journal_) : journal(journal_) {}

    std::vector<std::string> requests;
    std::vector<Spawn> spawns;
    Journal *journal;

    PartFX *GetFX(const char *name) override {
        requests.push_back(name);
        for (const std::string &known : names_) {
            if (known == name)
                return Handle(known);
        }
        names_.push_back(name);
        return Handle(names_.back());
    }
    void SpawnFX(ParticlePool *pool, PartFX *effect, const Vector2 &position, float angle,
                 float delay, bool play_sound) override {
        spawns.push_back({NameOf(effect), pool, position, angle, delay, play_sound});
    }
    PhysicsParticleLayer *CreateParticleLayer() override {
        layers_made++;
        return new RecordingParticleLayer("layer" + std::to_string(layers_made), journal);
    }

    // The name behind a handle; "" for null or a handle not handed out here.
    std::string NameOf(const PartFX *effect) const {
        for (const std::string &known : names_) {
            if (Handle(known) == effect)
                return known;
        }
        return "";
    }

    int layers_made = 0;

  private:
    static PartFX *Handle(const std::string &name) {
        return reinterpret_cast<PartFX *>(const_cast<std::string *>(&name));
    }
    std::deque<std::string> names_; // stable addresses serve as the handles
};

// A screen manager whose answers the test sets.
class RecordingScreen : public PhysicsScreen {
  public:
    bool tick = false;
    float width = 1024.0f;
    float height = 768.0f;
    Vector2 origin = Vector2(0.0f, 0.0f);
    bool resizing = false;
    int32_t draw_count = 0;
    float blink_phase = 0.0f;
    std::vector<std::string> stack; // screen names
    KvFont *font = nullptr;
    struct Click {
        std::string screen;
        std::string component;
        int button;
    };
    std::vector<Click> clicks;
    std::vector<float> intervals_asked;

    bool IsIntervalElapsed(float seconds) override {
        intervals_asked.push_back(seconds);
        return tick;
    }
    float GetScreenWidth() override { return width; }
    float GetScreenHeight() override { return height; }
    Vector2 GetScreenOrigin() override { return origin; }
    bool IsScreenResizing() override { return resizing; }
    int32_t GetDrawCount() override { return draw_count; }
    float GetBlinkPhase() override { return blink_phase; }
    int GetStackIndex(const char *name) override {
        for (size_t i = 0; i < stack.size(); i++) {
            if (stack[i] == name)
                return (int)i;
        }
        return -1;
    }
    KvFont *GetDefaultFont() override { return font; }
    void ClickComponent(const char *screen, const char *component, int button) override {
        clicks.push_back({screen, component, button});
    }
};

class RecordingDeveloper : public PhysicsDeveloper {
  public:
    bool developer_mode = false;
    std::vector<int> keys_held;

    bool IsDeveloperMode() override { return developer_mode; }
    bool IsKeyDown(int key_code) override {
        for (int key : keys_held) {
            if (key == key_code)
                return true;
        }
        return false;
    }
};

// A head that journals how it is posed and drawn: "Emotion 0", "Position 1,2", "Angle 0",
// "Scale 0.5", "Size 0", "Draw".
class RecordingHead : public PhysicsHead {
  public:
    explicit RecordingHead(Journal *journal_) : journal(journal_) {}

    void SetEmotion(int emotion) override { Note("Emotion " + Number(emotion)); }
    void SetPosition(const Vector2 &p) override {
        Note("Position " + Number(p.x) + "," + Number(p.y));
    }
    void SetAngle(float radians) override { Note("Angle " + Number(radians)); }
    void SetScale(float scale) override { Note("Scale " + Number(scale)); }
    void SetSize(int size) override { Note("Size " + Number(size)); }
    void Draw() override { Note("Draw"); }
    Vector2 GetMouthPosition() override { return mouth; }

    Journal *journal;
    Vector2 mouth = Vector2(0.0f, 0.0f);

  private:
    static std::string Number(double value) {
        char text[32];
        snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    void Note(const std::string &what) { journal->push_back("head." + what); }
};

// The current game as the test sets it up; its drawing calls go to the journal ("game.Baron",
// "game.Tongue", "game.Aim <steps>").
class RecordingGame : public PhysicsGame {
  public:
    explicit RecordingGame(Journal *journal_) : journal(journal_) {}

    struct FlyingAmmo {
        std::string id;
        Vector2 screen_point;
        bool inside_step; // whether the game's world was stepping when it was asked for
    };

    PhysicsManager *GetWorld() override { return world; }
    PhysicsParticleLayer *GetParticleLayer() override { return layer; }
    bool WorldTagExists(const char *tag) override { return tags.count(tag) > 0; }
    void AddFlyingAmmo(const char *id, const Vector2 &point) override {
        bool stepping =
            world != nullptr && world->GetWorld() != nullptr && world->GetWorld()->IsLocked();
        flying.push_back({id, point, stepping});
    }
    void AddCollectedItem() override { collected++; }
    int AddHeadShot() override { return ++head_shots; }
    int32_t GetLevelTime() override { return level_time; }
    void DrawBaronAndSwing(Actor *) override { journal->push_back("game.Baron"); }
    float GetTongueLength() override { return tongue_length; }
    float GetTongueExtension() override { return tongue_extension; }
    void DrawTongue() override { journal->push_back("game.Tongue"); }
    PhysicsHeldAmmo GetHeldAmmo() override { return held; }
    PhysicsAim GetAim() override { return aim; }
    void DrawAimTrajectory(const Vector2 &, const Vector2 &, int steps) override {
        journal->push_back("game.Aim " + std::to_string(steps));
    }
    PhysicsHead *GetSwingHead() override { return head; }

    Journal *journal;
    PhysicsManager *world = nullptr;
    PhysicsParticleLayer *layer = nullptr;
    PhysicsHead *head = nullptr;
    std::set<std::string> tags;
    std::vector<FlyingAmmo> flying;
    int collected = 0;
    int head_shots = 0;
    int32_t level_time = 0;
    float tongue_length = 6.0f;
    float tongue_extension = 0.0f;
    PhysicsHeldAmmo held = {nullptr, Vector2(0.0f, 0.0f), 0.0f};
    PhysicsAim aim = {false, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 1.0f};
};

class RecordingAchievements : public PhysicsAchievements {
  public:
    std::vector<std::string> gated;    // asked through the gate
    std::vector<std::string> unlocked; // asked directly
    void UnlockThroughGate(const char *id) override { gated.push_back(id); }
    void Unlock(const char *id) override { unlocked.push_back(id); }
};

class RecordingAutoPlayer : public PhysicsAutoPlayer {
  public:
    bool active = false;
    bool IsActive() override { return active; }
};

class PhysicsTestEnv {
  public:
    PhysicsTestEnv() {
        EXPECT_TRUE(WriteGameSounds(env.tree));
        sound.load_everything = true;
        kv_state.sound_imp = &sound;
        kv_sound_channels.Init(&sound);
        PhysicsServices::SetAudio(&audio);
        PhysicsServices::SetEffects(&effects);
        PhysicsServices::SetScreen(&screen);
        PhysicsServices::SetDeveloper(&developer);
        PhysicsServices::SetAchievements(&achievements);
        PhysicsServices::SetAutoPlayer(&auto_player);
        ForgetData();
    }

    ~PhysicsTestEnv() {
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        PhysicsServices::SetAudio(nullptr);
        PhysicsServices::SetEffects(nullptr);
        PhysicsServices::SetScreen(nullptr);
        PhysicsServices::SetDeveloper(nullptr);
        PhysicsServices::SetAchievements(nullptr);
        PhysicsServices::SetAutoPlayer(nullptr);
        PhysicsServices::SetGame(nullptr);
        PhysicsServices::SetPreviewHead(nullptr);
        ForgetData();
        for (const std::string &name : written_)
            g_DataMan.UnloadDatabase(name.c_str());
    }

    PhysicsTestEnv(const PhysicsTestEnv &) = delete;
    PhysicsTestEnv &operator=(const PhysicsTestEnv &) = delete;

    // A framework database file of the given arrays at res://<relative>, read afresh on its next
    // request.
    bool WriteDatabase(const std::string &relative, const std::string &arrays) {
        g_DataMan.UnloadDatabase(relative.c_str());
        written_.push_back(relative);
        return env.tree.WriteRes(relative, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                           "<root>\n" +
                                               arrays + "</root>\n");
    }

    // Every popup of the physics code is a warning: popups at another level are not counted.
    int Popups(const std::string &text) const {
        int n = 0;
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            n += call.text == text && call.numbers[0] == KV_LOG_WARNING;
        return n;
    }
    int PopupsContaining(const std::string &piece) const {
        int n = 0;
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            n += call.text.find(piece) != std::string::npos && call.numbers[0] == KV_LOG_WARNING;
        return n;
    }
    std::vector<std::string> PopupTexts() const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            texts.push_back(call.text);
        return texts;
    }

    // Declared first so that it outlives the core, which frees its sounds through it.
    RecordingSound sound;
    BitmapTestEnv env;
    KvRecorder recorder; // after the core is up: it wraps the rows the core filled in
    RecordingAudio audio;
    Journal journal;
    RecordingEffects effects{&journal};
    RecordingScreen screen;
    RecordingDeveloper developer;
    RecordingAchievements achievements;
    RecordingAutoPlayer auto_player;
    RecordingGame game{&journal};

    // Makes the recording game current, playing in that world.
    void StartGame(PhysicsManager *world) {
        game.world = world;
        PhysicsServices::SetGame(&game);
    }

  private:
    static void ForgetData() {
        g_DataMan.UnloadDatabase("materials.xml");
        g_DataMan.UnloadDatabase("sounds.xml");
        g_DataMan.UnloadDatabase("ammos.xml");
    }

    std::vector<std::string> written_;
};
