-- Shown once a postcard was posted.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Title");
SetProperty ("textbox.text", "Thank you!");
SetProperty ("position", 0.5, 0.36);

CreateComp ("Textbox", "Note");
SetProperty ("textbox.text", "Your postcard is on its way. Here is a secret: the Baron likes pelicans.");
SetProperty ("textbox.textbox_width", 420);
SetProperty ("position", 0.5, 0.5);

CreateComp ("Button", "OK");
SetProperty ("button.text", "OK");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.5, 0.66);
