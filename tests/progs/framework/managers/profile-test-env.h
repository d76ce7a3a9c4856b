// The profile tests' common ground: the framework booted headless over a temporary user folder
// (saving at once unless a test boots with the save thread), the volumes at 0.75 and 0.5, the
// log recorded from the end of the boot on, and helpers that write and read profile files
// with a registry of their own, so nothing the profile manager holds is disturbed. A test puts
// files into user://profiles and then starts the profiles afresh with Restart. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <memory>
#include <string>
#include <vector>

#include "data-man.h"
#include "framework-boot.h"
#include "framework-stubs.h"
#include "korva-string.h"
#include "managers/audio-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "recording-log.h"
#include "temp-tree.h"

// One value of a database file: category, value name, attribute, text.
struct ProfileValue {
    std::string category;
    std::string value_name;
    std::string attribute;
    std::string text;
};

class ProfileTest : public ::testing::Test {
  protected:
    // The listener of an earlier test would hear of, and save, the profile the boot makes.
    void SetUp() override {
        g_ProfileManager.SetProfileChangeListener(nullptr);
        Boot("NO_MULTITHREADED_SAVING");
    }
    void TearDown() override {
        g_ProfileManager.SetProfileChangeListener(nullptr);
        log.reset();
    }

    void Boot(const std::string &features) {
        boot.Configure(features);
        ASSERT_TRUE(boot.Boot());
        g_AudioManager.SetSoundVolume(0.75f);
        g_AudioManager.SetMusicVolumeValue(0.5f);
        log.reset(new RecordingLog());
    }

    // Starts the profiles as at start-up, over the files now in the user folder.
    void Restart() {
        log->Clear();
        g_ProfileManager.Initialize();
    }

    std::string ProfilePath(const std::string &file) const {
        return boot.core.tree.UserPath("profiles/" + file);
    }
    bool Exists(const std::string &file) const { return TempTree::Exists(ProfilePath(file)); }
    std::string Read(const std::string &file) const { return TempTree::Read(ProfilePath(file)); }
    bool Write(const std::string &file, const std::string &bytes) const {
        return TempTree::Write(ProfilePath(file), bytes);
    }

    // A database file in the framework's form holding the values, in order.
    static std::string DatabaseText(const std::vector<ProfileValue> &values) {
        DataManDatabase db;
        for (const ProfileValue &v : values)
            db.SetValue(v.category.c_str(), v.value_name.c_str(), v.attribute.c_str(),
                        v.text.c_str());
        std::unique_ptr<DataManTextBuffer> text(db.ToXmlText());
        std::string bytes(text->GetData(), (size_t)text->GetLength());
        db.Clear();
        return bytes;
    }
    bool WriteProfile(const std::string &file, const std::string &name,
                      std::vector<ProfileValue> more = {}) const {
        more.insert(more.begin(), ProfileValue{"!INFO", "name", "value", name});
        return Write(file, DatabaseText(more));
    }
    bool WriteIndex(const std::vector<std::string> &files,
                    std::vector<ProfileValue> more = {}) const {
        DataManDatabase db;
        DataManArray *list = db.AddArray("!PROFILE_INDEX");
        for (const std::string &file : files)
            list->AddNode(file.c_str());
        for (const ProfileValue &v : more)
            db.SetValue(v.category.c_str(), v.value_name.c_str(), v.attribute.c_str(),
                        v.text.c_str());
        std::unique_ptr<DataManTextBuffer> text(db.ToXmlText());
        bool written = Write("index.xml", std::string(text->GetData(), (size_t)text->GetLength()));
        db.Clear();
        return written;
    }

    // A value of a file as it is on disk now; "(missing)" when the file or the value is not there.
    static std::string ValueIn(const std::string &name, const char *category,
                               const char *value_name, const char *attribute) {
        DataMan reader;
        DataManDatabase *db = reader.LoadDatabase(name.c_str());
        const char *value = db ? db->GetValue(category, value_name, attribute) : nullptr;
        return value ? value : "(missing)";
    }
    static std::string DiskValue(const std::string &file, const char *category,
                                 const char *value_name, const char *attribute) {
        return ValueIn("user://profiles/" + file, category, value_name, attribute);
    }
    // The ids of an array of a file on disk, in order, joined by spaces.
    static std::string DiskIds(const std::string &file, const char *category) {
        DataMan reader;
        DataManDatabase *db = reader.LoadDatabase(("user://profiles/" + file).c_str());
        DataManArray *array = db ? db->GetArray(category) : nullptr;
        if (!array)
            return "(missing)";
        std::string ids;
        for (int i = 0; i < array->GetNodeCount(); i++)
            ids += (i ? " " : "") + std::string(array->GetNodeByIndex(i)->GetId());
        return ids;
    }

    // The ids of the arrays of a file on disk, in order, joined by spaces.
    static std::string DiskArrays(const std::string &file) {
        DataMan reader;
        DataManDatabase *db = reader.LoadDatabase(("user://profiles/" + file).c_str());
        if (!db)
            return "(missing)";
        std::string ids;
        for (int i = 0; i < db->GetArrayCount(); i++)
            ids += (i ? " " : "") + std::string(db->GetArrayByIndex(i)->GetId());
        return ids;
    }

    // The results of a chunk run in the state as text, comma-separated: "type:value" each, ""
    // for none, "error: ..." when it fails.
    static std::string RunLua(lua_State *L, const std::string &chunk) {
        int top = lua_gettop(L);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return error;
        }
        std::string out;
        for (int i = top + 1; i <= lua_gettop(L); i++) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += std::string(i > top + 1 ? "," : "") + lua_typename(L, lua_type(L, i)) + ":" +
                   lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }

    // A Game Center for the booted core: "GameCenter" answers every request when enabled, and
    // each command but "IsAvailable" is kept in game_center_commands. The Lua functions
    // registered go on being logged among the stubs' calls.
    void FakeGameCenter(bool enabled) {
        if (enabled)
            boot.core.platform.extension_answers.push_back({"GameCenter", "1"});
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            std::string text = parameter ? parameter : "";
            if (KV_StrEqual(key, "GameCenter") && text != "IsAvailable")
                game_center_commands.push_back(text);
            if (KV_StrEqual(key, "Console_AddCommand"))
                FrameworkStubs::Record("Console_AddCommand", {}, text);
            // The analytics events' lines, as the platform is handed them.
            if (KV_StrEqual(key, "LogEvent"))
                FrameworkStubs::Record("LogEvent", {}, text);
        };
    }

    static std::string NameOf(const Profile *profile) {
        return profile ? profile->GetName().Get() : "(none)";
    }
    // The names of the profiles in list order, joined by commas.
    static std::string Names() {
        std::string names;
        for (int i = 0; i < g_ProfileManager.GetNumberOfProfiles(); i++)
            names += (i ? "," : "") + NameOf(g_ProfileManager.GetProfileByIndex(i));
        return names;
    }

    FrameworkBoot boot;
    std::unique_ptr<RecordingLog> log;
    std::vector<std::string> game_center_commands;
};
