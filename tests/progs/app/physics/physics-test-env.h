// What the physics tests run on: the bitmap test core (a temporary resource tree searched through
// "res://", a recording renderer and a recording log) with a recording sound implementation that
// accepts every sound file, the kv-level recorder over its interface table, recording doubles of
// the physics audio and effect services, and no materials or cached data files left over from an
// earlier test. Test thread only.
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

// Hands out one distinct handle per effect name and records what was asked.
class RecordingEffects : public PhysicsEffects {
  public:
    std::vector<std::string> requests;

    PartFX *GetFX(const char *name) override {
        requests.push_back(name);
        for (const std::string &known : names_) {
            if (known == name)
                return Handle(known);
        }
        names_.push_back(name);
        return Handle(names_.back());
    }
    void SpawnFX(ParticlePool *, PartFX *, const Vector2 &, float, float, bool) override {}

    // The name behind a handle; "" for null or a handle not handed out here.
    std::string NameOf(const PartFX *effect) const {
        for (const std::string &known : names_) {
            if (Handle(known) == effect)
                return known;
        }
        return "";
    }

  private:
    static PartFX *Handle(const std::string &name) {
        return reinterpret_cast<PartFX *>(const_cast<std::string *>(&name));
    }
    std::deque<std::string> names_; // stable addresses serve as the handles
};

class PhysicsTestEnv {
  public:
    PhysicsTestEnv() {
        sound.load_everything = true;
        kv_state.sound_imp = &sound;
        kv_sound_channels.Init(&sound);
        PhysicsServices::SetAudio(&audio);
        PhysicsServices::SetEffects(&effects);
        ForgetData();
    }

    ~PhysicsTestEnv() {
        ActorMaterial::DeleteAll();
        PhysicsServices::SetAudio(nullptr);
        PhysicsServices::SetEffects(nullptr);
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
    RecordingEffects effects;

  private:
    static void ForgetData() {
        g_DataMan.UnloadDatabase("materials.xml");
        g_DataMan.UnloadDatabase("sounds.xml");
    }

    std::vector<std::string> written_;
};
