// The commands of the effect files: PartFXParm (also PartBurstParm and FXParm) sets one parameter
// of the definition being loaded, PartFXAddNew (also FXAddNew and AddFX) chains a new definition
// to it. They are functions of the Lua manager's registry like every other binding, so they share
// its bounds: a text over what a script may store is refused, and what a definition keeps of the
// file's texts and lists counts toward what scripts make the game keep. They act only on the
// thread running a load (which holds the effect manager's load lock), while the load has made a
// definition current; anywhere else they do nothing.
#pragma once

struct PartFX;
class PartFXManager;

// Registers the six commands with the Lua manager, once for the run: every state, the effect
// files' own among them, offers them from then on.
void RegisterPartFXCommands();

// What the commands fill while a file runs: the manager, its current definition and the file's
// name (for messages). A load sets it around the file's run and puts the previous one back, so a
// load started from inside a file leaves the outer file's target as it was.
struct PartFXCommandTarget {
    PartFXManager *manager;
    PartFX *fx;
    const char *file_name;
};
// Answers the target it replaces. The target belongs to the calling thread.
PartFXCommandTarget SetPartFXCommandTarget(const PartFXCommandTarget &target);
