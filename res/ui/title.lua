-- The title screen: the backdrop, the game's name and the Play button that starts the game.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-title.png");
SetProperty ("position", 512, 384);

CreateComp ("Textbox", "Name");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("textbox.text", "The Baron");
SetProperty ("textbox.shadow_offset", 4);
SetProperty ("position", 512, 200);

CreateComp ("Textbox", "Tagline");
SetProperty ("textbox.text", "A swing, a rock and a tower to topple");
SetProperty ("position", 512, 300);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("position", 512, 560);
