-- The first visit of the replay location on the world map.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Title");
SetProperty ("textbox.text", "The hall of diamonds");
SetProperty ("position", 0.5, 0.36);

CreateComp ("Textbox", "Note");
SetProperty ("textbox.text", "Come back here to replay the levels you have won. A replay won with throws left earns a diamond.");
SetProperty ("textbox.textbox_width", 420);
SetProperty ("position", 0.5, 0.5);

CreateComp ("Button", "OK");
SetProperty ("button.text", "OK");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.5, 0.66);
