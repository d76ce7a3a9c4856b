-- The developer's screen browser: every registered screen in a list (ids are the screen names)
-- and Edit to show the chosen one. A and Z step through the screens, ESCAPE comes back here.
CreateComp ("Listbox", "Screens");
SetProperty ("position", 0.05, 0.1);
SetProperty ("listbox.content_size", 420, 560);

CreateComp ("Button", "Edit");
SetProperty ("position", 0.6, 0.8);
SetProperty ("button.text", "Edit");
