-- Send a postcard: one button for each social service the platform offers.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Image", "Picture");
SetProperty ("image.bitmap", "data/ui/gfx/postcard.png");
SetProperty ("scale", 0.5);
SetProperty ("position", 0.5, 0.38);

CreateComp ("Button", "Twitter");
SetProperty ("button.text", "Twitter");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.32, 0.64);

CreateComp ("Button", "Facebook");
SetProperty ("button.text", "Facebook");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.5, 0.64);

CreateComp ("Button", "SinaWeibo");
SetProperty ("button.text", "Sina Weibo");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.68, 0.64);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.5, 0.78);
