// The profile functions scripts call (AddProfile ... GetStatisticsInt): thin adapters over the
// profile manager and the active profile. Registered at start-up, right before the profile manager
// starts, so every Lua state knows them; frame thread.
#pragma once

// Adds the 27 names to the Lua manager, in their fixed order.
void RegisterProfileLuaFunctions();
