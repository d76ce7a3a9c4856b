-- The menu: a panel over the dusk backdrop, with the way back to the title.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "Menu");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("position", 0.5, 0.365);

CreateComp ("Textbox", "Note");
SetProperty ("textbox.text", "The world map is on its way.");
SetProperty ("position", 0.5, 0.495);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("position", 0.5, 0.625);
