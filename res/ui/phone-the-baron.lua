-- The talk screen, over the map, dimmed: the Baron's head and his words in a speech bubble, the line the player types,
-- and the row of coins counting the secrets found. Positions are fractions of the screen.

LuaInclude ("ui/dim.lua");
DimBeneath ();

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);
SetProperty ("scale", 1.25);

-- The head and the coins are drawn by the screen into these boxes.
CreateComp ("Marker", "HeadActual");
SetProperty ("marker.area_width", 160);
SetProperty ("marker.area_height", 160);
SetProperty ("position", 0.3, 0.4);
SetProperty ("custom_draw", 1);

-- The Baron's words wrap inside the bubble; the screen shrinks a long line until it fits.
CreateComp ("Image", "SpeechBubble");
SetProperty ("image.bitmap", "ui/gfx/speech-bubble.png");
SetProperty ("position", 0.62, 0.36);

CreateComp ("Textbox", "BaronSpeech");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "...");
SetProperty ("textbox.textbox_width", 270);
SetProperty ("position", 0.62, 0.36);

-- The player's line: up to the longest text a field holds, typed as soon as the screen shows;
-- Return sends it.
CreateComp ("Editbox", "YourSpeech");
SetProperty ("editbox.bm_panel", "ui/gfx/edit-field.png");
SetProperty ("editbox.bm_cursor", "ui/gfx/edit-cursor.png");
SetProperty ("editbox.font", "fonts/text.mft");
SetProperty ("editbox.padding", 12);
SetProperty ("editbox.text_color", 1.0, 0.95, 0.85);
SetProperty ("editbox.max_chars", 255);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.6);

CreateComp ("Button", "Speak");
SetProperty ("button.text", "Speak");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.5, 0.685);

CreateComp ("Marker", "Secrets");
SetProperty ("marker.area_width", 300);
SetProperty ("marker.area_height", 24);
SetProperty ("position", 0.3, 0.745);
SetProperty ("custom_draw", 1);

-- Beside Speak: the row of coins below reaches into the panel's rounded corner.
CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.68, 0.685);
