// The effect files' commands and their parameter table.
#include "particles/part-fx-manager-lua.h"

#include <lua.h>

#include <cmath>
#include <cstring>

#include "korva-interface.h"
#include "korva-string.h"
#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"
#include "managers/held-resources.h"
#include "particles/part-fx-manager.h"
#include "script-keep.h"

namespace {

// Per thread: the commands are globals of every state, and only the thread running a load (under
// the load lock) has a definition to fill. A script of another thread's screen finds none.
thread_local PartFXCommandTarget target = {nullptr, nullptr, nullptr};

const double kRadiansPerDegree = kPiDouble / 180.0;

// The values follow the parameter's name: the first value is argument 2.
float Number(lua_State *L, int value) { return (float)lua_tonumber(L, value + 1); }
float Radians(lua_State *L, int value) {
    return (float)(lua_tonumber(L, value + 1) * kRadiansPerDegree);
}
PartFXRange Range(lua_State *L) { return PartFXRange{Number(L, 1), Number(L, 2)}; }
PartFXRange RadianRange(lua_State *L) { return PartFXRange{Radians(L, 1), Radians(L, 2)}; }
bool Truth(lua_State *L) { return lua_toboolean(L, 2) != 0; }
// A text, or a number as its text; null for anything else.
const char *Text(lua_State *L, int value) {
    int index = value + 1;
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : nullptr;
}
// The name of a bitmap, sound, font or carried effect: as Text, but null for one longer than a
// path, which names no file.
const char *Name(lua_State *L, int value) { return ResourceNameArgument(L, value + 1); }
void AddGraphPoint(ParticleGraph &graph, lua_State *L) {
    graph.AddPoint(Number(L, 1), Number(L, 2));
}

// The bitmap and sound lists grow with every command and are kept for the run: each entry counts
// toward what scripts make the game keep, so a file that adds one picture over and over ends at
// the limit instead of growing the list without bound. False (the call then ends with the
// refusal) when the limit is reached. What a definition was charged goes back when it goes (a
// reload reads it again, a shutdown drops it).
bool AdmitListEntry(PartFX &fx) {
    return ScriptKeepAdmitScript(ScriptKept::FOR_THE_RUN, 0, sizeof(void *), &fx.run_charged);
}

const char *NameOf(const PartFX &fx) { return fx.name != nullptr ? fx.name : "???"; }

// What a command loads belongs to whoever asked for the effect: for a definition the game's own
// code asked for, the game's, though the file's commands run as functions of a script; so a
// script's share of the engine's tables never keeps the game's effects from their pictures.
template <typename Load> auto LoadForTheEffect(const PartFXManager &manager, Load load) {
    if (manager.LoadIsForScript())
        return load();
    ScriptKeepGameWork game;
    return load();
}

struct Parameter {
    const char *name;
    int numbers; // the values it reads as numbers, first first
    void (*set)(PartFX &fx, lua_State *L, PartFXManager &manager);
};

// clang-format off
const Parameter kParameters[] = {
    {"alpha", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.alpha = Range(L); }},
    {"alpha_graph", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { AddGraphPoint(fx.alpha_graph, L); }},
    {"color_r", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.color_min.r = Number(L, 1);
        fx.color_max.r = Number(L, 2);
    }},
    {"color_g", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.color_min.g = Number(L, 1);
        fx.color_max.g = Number(L, 2);
    }},
    {"color_b", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.color_min.b = Number(L, 1);
        fx.color_max.b = Number(L, 2);
    }},
    {"color_graph", 4, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.color_graph.AddPoint(Number(L, 1), Vector3(Number(L, 2), Number(L, 3), Number(L, 4)));
    }},
    {"scale", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.scale = Range(L); }},
    {"scale_graph", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { AddGraphPoint(fx.scale_graph, L); }},
    {"trail_graph_alpha", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        AddGraphPoint(fx.trail_graph_alpha, L);
    }},
    {"trail_graph_thickness", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        AddGraphPoint(fx.trail_graph_thickness, L);
    }},
    {"trail_max_len", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.trail_max_len[0] = KV_FloatToInt32(Number(L, 1));
        fx.trail_max_len[1] = KV_FloatToInt32(Number(L, 2));
    }},
    {"area_box", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.area_box = Vector2(Number(L, 1), Number(L, 2));
    }},
    {"area_angle", 1, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.area_angle = Radians(L, 1); }},
    {"area_angle_spread", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.area_angle_spread = Radians(L, 1);
    }},
    {"area_radius", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.area_radius = Range(L); }},
    {"dampening_factor", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.dampening_factor = Range(L);
    }},
    {"num_parts", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        float parts = Number(L, 1);
        if (parts > (float)PartFX::MAX_NUM_PARTS) {
            kv->Popup(KV_LOG_WARNING,
                      "WARNING: fx parm 'num_parts' of '%s' asks for %.0f particles a burst; no "
                      "pool holds more than %d.\n",
                      NameOf(fx), (double)parts, PartFX::MAX_NUM_PARTS);
            parts = (float)PartFX::MAX_NUM_PARTS;
        }
        fx.num_parts = KV_FloatToInt32(parts);
    }},
    {"move_angle", 1, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.move_angle = Radians(L, 1); }},
    {"move_angle_spread", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.move_angle_spread = Radians(L, 1);
    }},
    {"init_move", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.init_move = Range(L); }},
    {"initial_move", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.init_move = Range(L); }},
    {"angle", 1, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.angle = Radians(L, 1); }},
    {"rotation_angle", 1, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.angle = Radians(L, 1); }},
    {"angle_spread", 1, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.angle_spread = Radians(L, 1); }},
    {"rot_angle_spread", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.angle_spread = Radians(L, 1);
    }},
    {"angle_rps", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.angle_rps = RadianRange(L); }},
    {"rot_angle_rps", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.angle_rps = RadianRange(L); }},
    {"pos_offset", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.pos_offset = Vector2(Number(L, 1), Number(L, 2));
    }},
    {"age", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.age = Range(L); }},
    {"add_age_to_age_to_die", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.add_age_to_age_to_die = Truth(L);
    }},
    {"move_dir_from_offset", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.move_dir_from_offset = Truth(L);
    }},
    {"simulate_before_birth", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.simulate_before_birth = Truth(L);
    }},
    {"thickness", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.thickness = Range(L); }},
    {"mass", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.mass = Range(L); }},
    {"bitmap", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Name(L, 1);
        if (name == nullptr || !AdmitListEntry(fx))
            return;
        KvBitmap *bitmap = LoadForTheEffect(
            manager, [&] { return kv->LoadBitmap(name, manager.GetLoadCacheMode()); });
        if (bitmap != nullptr)
            fx.bitmaps.Add(bitmap);
    }},
    {"bitmap_trail", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Name(L, 1);
        if (name != nullptr)
            fx.bitmap_trail = LoadForTheEffect(
                manager, [&] { return kv->LoadBitmap(name, manager.GetLoadCacheMode()); });
    }},
    {"font", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Name(L, 1);
        if (name != nullptr)
            fx.font = LoadForTheEffect(manager, [&] { return g_HeldResources.Font(name); });
    }},
    {"emitter_type", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.emit_by_time = KV_StrEqualNoCase(Text(L, 1), "DISTANCE") ? 0 : 1;
    }},
    {"emitter_fx", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        const char *name = Name(L, 1);
        KV_Free(fx.emitter_name);
        fx.emitter_name = name != nullptr ? KV_StrDup(name) : nullptr;
    }},
    {"emitter_interval", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.emitter_interval = Number(L, 1);
    }},
    {"text", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        const char *text = Text(L, 1);
        // Each definition of a chain keeps its own copy for the run.
        size_t kept = fx.text != nullptr ? strlen(fx.text) : 0;
        size_t length = text != nullptr ? strlen(text) : 0;
        if (text != nullptr &&
            !ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, text, length > kept ? length - kept : 0, 0,
                             &fx.run_charged))
            return;
        KV_Free(fx.text);
        fx.text = text != nullptr ? KV_StrDup(text) : nullptr;
    }},
    {"death_func", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Text(L, 1);
        fx.death_func = manager.FindDeathFunc(name);
    }},
    {"pos_offset_func", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Text(L, 1);
        fx.pos_offset_func = manager.FindMotionFunc(name);
    }},
    {"pos_offset_func_amplitude", 1, [](PartFX &fx, lua_State *L, PartFXManager &) {
        fx.pos_offset_func_amplitude = KV_StrToFloat(Text(L, 1), 1.0f);
    }},
    {"pos_offset_func_frequency", 2, [](PartFX &fx, lua_State *L, PartFXManager &) {
        float first = KV_StrToFloat(Text(L, 1), 1.0f);
        fx.pos_offset_func_frequency = PartFXRange{first, KV_StrToFloat(Text(L, 2), first)};
    }},
    {"sound", 0, [](PartFX &fx, lua_State *L, PartFXManager &manager) {
        const char *name = Name(L, 1);
        if (name == nullptr || !AdmitListEntry(fx))
            return;
        KvSound *sound = LoadForTheEffect(manager, [&] { return kv->LoadSound(name); });
        if (sound != nullptr)
            fx.sounds.Add(sound);
    }},
    {"sound_on_part_birth", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        const char *text = Text(L, 1);
        fx.sound_on_part_birth =
            KV_StrEqual(text, "1") || KV_StrEqual(text, "true") || KV_StrEqual(text, "TRUE");
    }},
    {"sound_volume", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.sound_volume = Range(L); }},
    {"sound_freq", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.sound_freq = Range(L); }},
    {"age_to_die", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.age_to_die = Range(L); }},
    {"speed", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.speed = Range(L); }},
    {"move_speed", 2, [](PartFX &fx, lua_State *L, PartFXManager &) { fx.speed = Range(L); }},
    {"blend_mode", 0, [](PartFX &fx, lua_State *L, PartFXManager &) {
        const char *mode = Text(L, 1);
        if (KV_StrEqual(mode, "ADDITIVE"))
            fx.blend_mode = KV_BLEND_ADDITIVE;
        else if (KV_StrEqual(mode, "NORMAL"))
            fx.blend_mode = KV_BLEND_NORMAL;
        else
            kv->Popup(KV_LOG_WARNING, "Unknown blend more '%s' for fx '%s'.", mode ? mode : "",
                      NameOf(fx));
    }},
};
// clang-format on

// Whether a value reads as a finite number, both as a number and as the text some parameters
// convert (a missing or non-numeric value reads as 0 or the default, which is finite).
bool IsFiniteValue(lua_State *L, int value) {
    int index = value + 1;
    if (lua_isnumber(L, index) && !std::isfinite((float)lua_tonumber(L, index)))
        return false;
    // Not lua_tostring on a number: that would turn the value itself into a shortened text.
    return lua_type(L, index) != LUA_TSTRING ||
           std::isfinite(KV_StrToFloat(lua_tostring(L, index), 0.0f));
}

// PartFXParm (name, value, value, value, value).
int SetParameter(lua_State *L) {
    if (target.manager == nullptr || target.fx == nullptr)
        return 0;
    const char *name = lua_tostring(L, 1);
    for (const Parameter &parameter : kParameters) {
        if (!KV_StrEqual(name, parameter.name))
            continue;
        // A value that is no finite number (0/0, math.huge, or past the float range) would
        // leave particles that never die or never show: the parameter keeps what it had.
        for (int value = 1; value <= parameter.numbers; value++) {
            if (!IsFiniteValue(L, value)) {
                kv->Popup(KV_LOG_WARNING,
                          "WARNING: fx parm '%s' of '%s' is not a finite number; it keeps its "
                          "value.\n",
                          parameter.name, NameOf(*target.fx));
                return 0;
            }
        }
        parameter.set(*target.fx, L, *target.manager);
        return 0;
    }
    kv->Popup(KV_LOG_WARNING, "WARNING: unknown fx parm '%s' for '%s'\n", name ? name : "",
              NameOf(*target.fx));
    return 0;
}

// PartFXAddNew (): the following parameters go to a new definition chained to the current one.
// With no slot left the rest of the file sets nothing.
int AddChained(lua_State *) {
    if (target.manager == nullptr || target.fx == nullptr)
        return 0;
    target.fx = target.manager->AddChainedFX(target.fx, target.file_name);
    return 0;
}

} // namespace

namespace {

const struct {
    const char *name;
    lua_CFunction function;
} kCommands[] = {
    {"PartBurstParm", SetParameter}, {"PartFXParm", SetParameter}, {"FXParm", SetParameter},
    {"PartFXAddNew", AddChained},    {"FXAddNew", AddChained},     {"AddFX", AddChained},
};

bool IsRegistered(const char *name) {
    for (int i = 0; i < g_LuaManager.GetNumFunctions(); i++)
        if (KV_StrEqual(g_LuaManager.GetFunctionName(i), name))
            return true;
    return false;
}

} // namespace

void RegisterPartFXCommands() {
    for (const auto &command : kCommands)
        if (!IsRegistered(command.name))
            g_LuaManager.AddLuaFunction(command.name, command.function);
}

PartFXCommandTarget SetPartFXCommandTarget(const PartFXCommandTarget &replacement) {
    PartFXCommandTarget previous = target;
    target = replacement;
    return previous;
}
