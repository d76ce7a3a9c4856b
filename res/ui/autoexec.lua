-- Runs once after the templates, in a state of the templates set: settings every screen shares.

-- The backdrop behind the loading screen and the main menu; the loading screen pushes it under
-- itself and the main menu's timeline event keeps it.
CreateScreen ("MenuBackground", "ui/menu-background.lua");

-- Notes and thanks that are nothing but a UI file: the crumb found through the talk screen, the
-- first visits of the phone and the replay hall, and the secrets behind a sent postcard or alert.
CreateScreen ("Crumb", "ui/crumb.lua");
CreateScreen ("NotePhone", "ui/note-phone.lua");
CreateScreen ("NoteReplay", "ui/note-replay.lua");
CreateScreen ("PostcardSecret", "ui/postcard-secret.lua");
CreateScreen ("GameAlertSecret", "ui/game-alert-secret.lua");
