// Effect scripts: the input is read as a list of effect commands, which are written as an effect
// file, fxs/fuzz.lua. Each command sets one parameter (any name the files know and a few they do
// not) to values picked by the input: plain numbers, numbers past the float range, infinities,
// 0/0, texts, file names, this file's own name; or chains a new definition, asks for a reload
// of every effect, or runs a snippet that never ends or fails. The file is loaded by the effect
// manager, fired into a small pool once and along a line, and the pool is run for 60 frames and
// drawn. The run ends as a crash when a particle in the pool has a place, speed, age or life that
// is not a finite number, or when the pool holds more than it has room for; a script that never
// ends is ended by the scripts' time limit, set short here.
//
// One headless core (the null renderer and sound) serves every input; the effect manager and its
// Lua state go with each one, so that no definition outlives its input, and so do the lines it
// logged (what an input keeps past its end makes libFuzzer scan the heap for leaks after it).
// Why this target runs at tens of inputs a second, not hundreds: every input runs its pool for
// kFrames frames, and the snippets that never end run until the time limit ends them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "fuzz-core.h"
#include "korva-interface.h"
#include "log.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "managers/audio-manager.h"
#include "particles/part-fx-manager.h"
#include "particles/particle-pool.h"
#include "sound-fixtures.h"
#include "temp-tree.h"

namespace {

const char kInput[] = "fxs/fuzz.lua";
const int kFrames = 60;
const int kMostCommands = 96;
// Long enough for any real effect file, short enough to keep the run going.
const int kScriptTimeLimitMs = 25;

// Every parameter name of the effect files, and two they do not know.
const char *const kNames[] = {
    "alpha", "alpha_graph", "color_r", "color_g", "color_b", "color_graph", "scale",
    "scale_graph", "trail_graph_alpha", "trail_graph_thickness", "trail_max_len", "area_box",
    "area_angle", "area_angle_spread", "area_radius", "dampening_factor", "num_parts",
    "move_angle", "move_angle_spread", "init_move", "initial_move", "angle", "rotation_angle",
    "angle_spread", "rot_angle_spread", "angle_rps", "rot_angle_rps", "pos_offset", "age",
    "add_age_to_age_to_die", "move_dir_from_offset", "simulate_before_birth", "thickness",
    "mass", "bitmap", "bitmap_trail", "font", "emitter_type", "emitter_fx", "emitter_interval",
    "text", "death_func", "pos_offset_func", "pos_offset_func_amplitude",
    "pos_offset_func_frequency", "sound", "sound_on_part_birth", "sound_volume", "sound_freq",
    "age_to_die", "speed", "move_speed", "blend_mode", "sped", ""};
const int kNumNames = (int)(sizeof(kNames) / sizeof(kNames[0]));

// Values as Lua writes them. A byte past the list reads the next four bytes as a float's bits.
const char *const kValues[] = {
    "0", "1", "-1", "0.5", "2", "3", "10", "60", "100", "360", "-720", "0.05", "1e6", "65536",
    "65537", "2147483648", "2000000000", "1e30", "3e38", "-3e38", "1e39", "math.huge",
    "-math.huge", "0/0", "'inf'", "'-1e999'", "'nan'", "'3'", "nil", "true", "false", "'TIME'",
    "'DISTANCE'", "'distance'", "'ADDITIVE'", "'NORMAL'", "'additive'", "'1'", "'TRUE'",
    "'fxs/fuzz.lua'", "'fxs/other.lua'", "'fxs/missing.lua'", "'!empty'", "'fxs/dot.tga'",
    "'fxs/missing.png'", "'sfx/pop'", "'sfx/missing'", "'core/console.mft'",
    "'Spiral'", "'Waves'", "'SpiralBackward'", "'WavesConstantAmplitude'", "'Wobble'", "'+100'",
    "''"};
const int kNumValues = (int)(sizeof(kValues) / sizeof(kValues[0]));

// Lines that are no command: a loop that never ends (the time limit ends it), one that calls
// itself for ever, an error, a call out of the file's own state.
const char *const kSnippets[] = {
    "while true do end", "local function f () return f () end f ()", "error ('fuzz')",
    "for i = 1, 100 do PartFXParm ('num_parts', i) end", "PartFXParm ()", "PartFXAddNew (1, 2)",
    "PartFXParm ('num_parts', 5) PartFXAddNew () PartFXAddNew ()", "ReloadFxs () ReloadFxs ()"};
const int kNumSnippets = (int)(sizeof(kSnippets) / sizeof(kSnippets[0]));

// Another effect file the input may name: it carries the input's effect back.
const char kOther[] = "PartFXParm ('num_parts', 3)"
                      "PartFXParm ('age_to_die', 0.5, 2)"
                      "PartFXParm ('speed', 10, 200)"
                      "PartFXParm ('move_angle_spread', 360)"
                      "PartFXParm ('emitter_fx', 'fxs/fuzz.lua')"
                      "PartFXParm ('emitter_type', 'TIME')"
                      "PartFXParm ('emitter_interval', 0.1)";

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::string Value(Reader *in) {
    uint8_t pick = in->Byte();
    if (pick < kNumValues)
        return kValues[pick];
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++)
        bits = bits << 8 | in->Byte();
    float number;
    memcpy(&number, &bits, sizeof(number));
    if (std::isnan(number))
        return "0/0";
    if (std::isinf(number))
        return number > 0 ? "math.huge" : "-math.huge";
    char text[32];
    snprintf(text, sizeof(text), "%.9g", (double)number);
    return text;
}

// The effect file the input describes.
std::string Script(Reader *in) {
    std::string script;
    for (int n = 0; n < kMostCommands && in->More(); n++) {
        uint8_t op = in->Byte();
        switch (op % 16) {
        case 0:
            script += "PartFXAddNew ()\n";
            break;
        case 1:
            script += "ReloadFxs ()\n";
            break;
        case 2:
            script += std::string(kSnippets[in->Byte() % kNumSnippets]) + "\n";
            break;
        default: {
            static const char *const kCommands[] = {"PartFXParm", "FXParm", "PartBurstParm"};
            script += std::string(kCommands[op % 3]) + " ('" + kNames[in->Byte() % kNumNames] + "'";
            int values = (op >> 4) % 5;
            for (int v = 0; v < values; v++)
                script += ", " + Value(in);
            script += ")\n";
        }
        }
    }
    return script;
}

// A 2 x 2 white image, uncompressed TGA.
std::string TinyTga() {
    std::string tga(18, '\0');
    tga[2] = 2;  // true colour
    tga[12] = 2; // width
    tga[14] = 2; // height
    tga[16] = 32;
    tga[17] = 8;
    return tga + std::string(16, '\xff');
}

// A short 16-bit mono WAVE file of silence.
std::string TinyWav() {
    kvtest::WavHeader header;
    header.data_length = 128;
    kvtest::Bytes wav = kvtest::MakeWavHeader(header);
    wav.resize(wav.size() + header.data_length, 0);
    return std::string(wav.begin(), wav.end());
}

TempTree *tree = nullptr;

bool WriteFixtures(TempTree *res) {
    return res->WriteRes("prog.xml", fuzz_core::ProgXml()) &&
           res->WriteRes("fxs/other.lua", kOther) && res->WriteRes("fxs/dot.tga", TinyTga()) &&
           res->WriteRes("sfx/pop.wav", TinyWav());
}

void Boot() {
    tree = fuzz_core::BootHeadlessCore(WriteFixtures, [](TestProgram *) {})->tree;
    if (kv->GetNumSearchPaths() == 0)
        kv->AddSearchPath("res://", true);
    // The bindings every state gets (ReloadFxs among them), as the framework starts them.
    g_LuaManager.Initialize();
    LuaSetTimeLimitMs(kScriptTimeLimitMs);
}

// Back to the effect manager the program starts with: no definition and no Lua state. Done as
// each input ends, so that an input frees what it allocated (libFuzzer looks for leaks in any
// input that does not, which slows the run many times over).
void ForgetEffects() {
    if (g_PartFXManager.GetLuaState() != nullptr)
        g_LuaManager.CloseLuaState(g_PartFXManager.GetLuaState());
    g_PartFXManager.~PartFXManager();
    new (&g_PartFXManager) PartFXManager();
}

void CheckPool(const ParticlePool &pool) {
    if (pool.NumActive() < 0 || pool.NumActive() > pool.Capacity())
        abort();
    int listed = 0;
    for (const Particle *p = pool.ActiveBegin(); p != pool.ActiveEnd(); p = p->next) {
        if (!p->IsFinite()) {
            fprintf(stderr, "A particle is not finite: at (%g, %g), speed (%g, %g), age %g of %g\n",
                    (double)p->position.x, (double)p->position.y, (double)p->velocity.x,
                    (double)p->velocity.y, (double)p->age, (double)p->age_to_die);
            abort();
        }
        if (++listed > pool.Capacity())
            abort();
    }
    if (listed != pool.NumActive())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // No size limit: Script reads at most kMostCommands commands, so a large input (tools/fuzz's
    // second pass) costs what a small one does and ends the same way at that limit.
    if (tree == nullptr)
        Boot();
    Reader in{data, size};
    uint8_t setup = in.Byte();
    static const int kCapacities[] = {16, 64, 256, 1};
    std::string script = Script(&in);
    if (!tree->WriteRes(kInput, script))
        abort();

    g_PartFXManager.RegisterCommands();
    PartFX *fx = g_PartFXManager.GetFX(kInput);
    if (fx == nullptr)
        abort();
    {
        ParticlePool pool(kCapacities[setup & 3]);
        pool.SetScale(setup & 4 ? 2.0f : 1.0f);
        float angle = (float)(setup >> 3) * 0.4f;
        g_PartFXManager.SpawnFX(&pool, fx, Vector2(10.0f, 20.0f), angle, 0.0f, true);
        g_PartFXManager.SpawnFXAlongLine(&pool, fx, Vector2(0.0f, 0.0f), Vector2(1e7f, 50.0f),
                                         0.5f, 1.0f, 0.0f);
        g_PartFXManager.EstimateParticleCount(fx, 0.1f);
        CheckPool(pool);
        for (int frame = 0; frame < kFrames; frame++) {
            pool.Update(1.0f / 60.0f);
            g_AudioManager.Update(1.0f / 60.0f);
            CheckPool(pool);
            if (frame % 15 == 0)
                pool.Draw();
        }
    }
    // Sounds still waiting go with the input, and so do its effects.
    g_AudioManager = AudioManager();
    ForgetEffects();
    // And what the input logged: lines kept from input to input would have libFuzzer look for
    // leaks after every input (a heap scan that took most of the run's time).
    KVI_ClearLogHistory(&kv_console);
    return 0;
}
