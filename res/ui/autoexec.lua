-- Runs once after the templates, in a state of the templates set: settings every screen shares.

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
for _, word in ipairs ({ "green", "autumn", "marsh", "blue", "brass", "snow", "purple", "white" }) do
	CreateScreen ("Terrain_" .. word, "ui/terrain-" .. word .. ".lua");
end
