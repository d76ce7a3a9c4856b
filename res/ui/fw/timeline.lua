-- The developer's timeline browser: the events of the active timeline on the left, the game and
-- screens of the selected one on the right, and Play to jump there. The two texts show data that
-- changes every frame, so they are not localised.
CreateComp ("Listbox", "Events");
SetProperty ("position", 0.05, 0.1);
SetProperty ("listbox.content_size", 420, 460);

CreateComp ("Textbox", "QuestName");
SetProperty ("position", 0.6, 0.1);
SetProperty ("localize", 0);

CreateComp ("Textbox", "QuestDesc");
SetProperty ("position", 0.6, 0.2);
SetProperty ("localize", 0);

CreateComp ("Button", "Play");
SetProperty ("position", 0.6, 0.8);
SetProperty ("button.text", "Play");
