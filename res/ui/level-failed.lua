-- Over the lost level: a panel with the game's phrase, another try or the way back to the map.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "Out of rocks");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("position", 0.5, 0.365);

CreateComp ("Textbox", "Phrase");
SetProperty ("textbox.text", "");
SetProperty ("position", 0.5, 0.48);

CreateComp ("Button", "Retry");
SetProperty ("button.text", "Retry");
SetProperty ("position", 0.37, 0.625);

CreateComp ("Button", "Map");
SetProperty ("button.text", "Map");
SetProperty ("position", 0.63, 0.625);
