// The DM_ family of the general bindings: scripts read and change the framework's XML databases
// by file name. Every text argument must be given; without one a function does nothing and gives
// no result. A read of a file that does not exist keeps nothing for the name; what a change keeps
// is bounded by the database (script-keep.h). Scripts run on the frame thread and on the loader
// threads that preload screens, and both may reach one database: each call holds a lock of that
// database's name while it uses the database.
#pragma once

struct lua_State;

// (file, array id, node id, attribute, value): creates the database, the array and the node when
// missing; the change stays in memory.
int DM_SetValue(lua_State *state);
// (file): developer mode only; writes the database under its name and drops it from memory, so
// that the next access reads the file again. A database a manager holds (a profile, the profile
// index, the score table, ...) is written but stays loaded (DataMan::HoldDatabase).
int DM_SaveDatabase(lua_State *state);
// (file, array, node, attribute) -> text. A number (or a text that reads as one) picks the array
// or node by index, anything else by id.
int DM_GetValue(lua_State *state);
// (file, array) -> the array's node count.
int DM_GetArraySize(lua_State *state);
// (file, array id) -> the id of the array found by that id.
int DM_GetArrayId(lua_State *state);
// (file) -> the database's array count.
int DM_GetNumberOfArrays(lua_State *state);
// (file, array id, node id) -> the node's index, -1 when the array has no such node.
int DM_GetNodeIndexById(lua_State *state);
