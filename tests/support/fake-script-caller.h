// A calling script as a scope of what the game keeps for scripts sees it (script-keep.h), for
// tests that open a ScriptKeepScope without Lua: the texts it handed over, the room its state has
// left and what is charged to it. Its account is the script itself; once it is marked gone, its
// account refuses nothing and takes nothing back, as a closed state's. Test thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script-keep.h"

struct FakeScriptCaller {
    std::vector<std::string> arguments;
    size_t room = 0;
    size_t charged = 0;
    bool gone = false;

    ScriptKeepCaller Caller() {
        static const ScriptKeepAccounts accounts = {AccountOf, ChargeAccount, GiveBack};
        return ScriptKeepCaller{this, HandedOver, Charge, &accounts};
    }

    static bool HandedOver(void *self, const char *text) {
        for (const std::string &argument : static_cast<FakeScriptCaller *>(self)->arguments)
            if (argument == text)
                return true;
        return false;
    }
    static bool Charge(void *self, size_t bytes) {
        FakeScriptCaller *script = static_cast<FakeScriptCaller *>(self);
        if (script->charged + bytes > script->room)
            return false;
        script->charged += bytes;
        return true;
    }
    static uint64_t AccountOf(void *self) { return (uint64_t)(uintptr_t)self; }
    static FakeScriptCaller *Of(uint64_t account) { return (FakeScriptCaller *)(uintptr_t)account; }
    static bool ChargeAccount(uint64_t account, size_t bytes) {
        return Of(account)->gone || Charge(Of(account), bytes);
    }
    static void GiveBack(uint64_t account, size_t bytes) {
        if (!Of(account)->gone)
            Of(account)->charged -= bytes;
    }
};
