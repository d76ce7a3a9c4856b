-- The menu: a panel over the dusk backdrop, with the way back to the title.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 512, 384);

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 512, 384);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "Menu");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("position", 512, 280);

CreateComp ("Textbox", "Note");
SetProperty ("textbox.text", "The world map is on its way.");
SetProperty ("position", 512, 380);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("position", 512, 480);
