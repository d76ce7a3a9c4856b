// The general bindings: what scripts reach of the framework rather than the engine (the program's
// version and shutdown, volumes and music, the windowed mode, particle effects, text tokens, the
// XML databases, further Lua files, localisation, time formatting, the developer-mode flag and
// printing). Registered once at start-up, right after the Lua manager's own engine bindings.
#pragma once

// Adds every general binding to the Lua manager's functions, in their fixed order.
void RegisterGeneralLuaFunctions();
