// What the physics tests run on: the bitmap test core (a temporary resource tree searched through
// "res://", a recording renderer and a recording log) with a recording sound implementation that
// accepts every sound file, the kv-level recorder over its interface table, recording doubles of
// the physics audio, effect, screen and developer services, and no materials, shapes or cached
// data files left over from an earlier test. Test thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "core-state.h"
#include "data-man.h"
#include "kv-recorder.h"
#include "physics/actor-material.h"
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
    std::vector<float> intervals_asked;

    bool IsIntervalElapsed(float seconds) override {
        intervals_asked.push_back(seconds);
        return tick;
    }
    float GetScreenWidth() override { return width; }
    float GetScreenHeight() override { return height; }
    Vector2 GetScreenOrigin() override { return origin; }
    bool IsScreenResizing() override { return resizing; }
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

class PhysicsTestEnv {
  public:
    PhysicsTestEnv() {
        sound.load_everything = true;
        kv_state.sound_imp = &sound;
        kv_sound_channels.Init(&sound);
        PhysicsServices::SetAudio(&audio);
        PhysicsServices::SetEffects(&effects);
        PhysicsServices::SetScreen(&screen);
        PhysicsServices::SetDeveloper(&developer);
        ForgetData();
    }

    ~PhysicsTestEnv() {
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        PhysicsServices::SetAudio(nullptr);
        PhysicsServices::SetEffects(nullptr);
        PhysicsServices::SetScreen(nullptr);
        PhysicsServices::SetDeveloper(nullptr);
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

  private:
    static void ForgetData() {
        g_DataMan.UnloadDatabase("materials.xml");
        g_DataMan.UnloadDatabase("sounds.xml");
        g_DataMan.UnloadDatabase("ammos.xml");
    }

    std::vector<std::string> written_;
};
