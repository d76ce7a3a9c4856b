// The commands of the effect files, installed in the effect manager's own Lua state: PartFXParm
// (also PartBurstParm and FXParm) sets one parameter of the definition being loaded, PartFXAddNew
// (also FXAddNew and AddFX) chains a new definition to it. They act only while a load has made a
// definition current; outside a load they do nothing. Called on the thread that holds the
// effect manager's load lock.
#pragma once

struct PartFX;
class PartFXManager;
struct lua_State;

// Sets the six command globals in the state.
void RegisterPartFXCommands(lua_State *state);

// What the commands fill while a file runs: the manager, its current definition and the file's
// name (for messages). A load sets it around the file's run and puts the previous one back, so a
// load started from inside a file leaves the outer file's target as it was.
struct PartFXCommandTarget {
    PartFXManager *manager;
    PartFX *fx;
    const char *file_name;
};
// Answers the target it replaces.
PartFXCommandTarget SetPartFXCommandTarget(const PartFXCommandTarget &target);
