-- The evening sky over the hills behind the loading screen and the main menu.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-title.png");
SetProperty ("position", 0.5, 0.5);
