-- Runs once after the templates, in a state of the templates set: settings every screen shares.

-- The backdrop behind the loading screen and the main menu; the loading screen pushes it under
-- itself and the main menu's timeline event keeps it.
CreateScreen ("MenuBackground", "ui/menu-background.lua");

-- Screens made of a UI file alone: the dialogs the map and the game push by name. (The end
-- screens of a level are the game's own screens; they load ui/level-completed.lua and
-- ui/level-failed.lua.)
CreateScreen ("GamePopMenu", "ui/game-pop-menu.lua");
CreateScreen ("ItemFound", "ui/item-found.lua");
CreateScreen ("UnlockedAchievementsScreen", "ui/unlocked-achievements.lua");
CreateScreen ("Note", "ui/note.lua");
CreateScreen ("NotePhone", "ui/note-phone.lua");
CreateScreen ("NoteReplay", "ui/note-replay.lua");
CreateScreen ("Outro", "ui/outro.lua");

-- One background screen a terrain, "Terrain_<word>": a level's timeline event stacks the one
-- its world names under the game screen.
CreateScreen ("Terrain_green", "ui/terrain-green.lua");
CreateScreen ("Terrain_autumn", "ui/terrain-autumn.lua");
CreateScreen ("Terrain_marsh", "ui/terrain-marsh.lua");
CreateScreen ("Terrain_blue", "ui/terrain-blue.lua");
CreateScreen ("Terrain_brass", "ui/terrain-brass.lua");
CreateScreen ("Terrain_snow", "ui/terrain-snow.lua");
CreateScreen ("Terrain_purple", "ui/terrain-purple.lua");
CreateScreen ("Terrain_pink", "ui/terrain-pink.lua");
CreateScreen ("Terrain_white", "ui/terrain-white.lua");

-- The crumb found through the talk screen, and the secrets behind a sent postcard or alert.
CreateScreen ("Crumb", "ui/crumb.lua");
CreateScreen ("PostcardSecret", "ui/postcard-secret.lua");
CreateScreen ("GameAlertSecret", "ui/game-alert-secret.lua");
