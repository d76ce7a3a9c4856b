-- Runs once after the templates, in a state of the templates set: settings every screen shares.

-- The backdrop behind the loading screen and the main menu; the loading screen pushes it under
-- itself and the main menu's timeline event keeps it.
CreateScreen ("MenuBackground", "ui/menu-background.lua");
