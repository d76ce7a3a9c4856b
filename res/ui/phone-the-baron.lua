-- The talk screen: the Baron's head and his words, the line the player types, and the row of
-- coins counting the secrets found. Positions are fractions of the screen.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

-- The head and the coins are drawn by the screen into these boxes.
CreateComp ("Marker", "HeadActual");
SetProperty ("marker.area_width", 160);
SetProperty ("marker.area_height", 160);
SetProperty ("position", 0.3, 0.4);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "BaronSpeech");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "...");
SetProperty ("textbox.textbox_width", 320);
SetProperty ("position", 0.62, 0.36);

CreateComp ("Editbox", "YourSpeech");
SetProperty ("position", 0.5, 0.6);

CreateComp ("Button", "Speak");
SetProperty ("button.text", "Speak");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.5, 0.7);

CreateComp ("Marker", "Secrets");
SetProperty ("marker.area_width", 300);
SetProperty ("marker.area_height", 24);
SetProperty ("position", 0.35, 0.82);
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.85, 0.9);
