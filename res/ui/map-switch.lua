-- Between two world maps: the title character's journey is a dark screen with a word.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Travelling");
SetProperty ("textbox.text", "Travelling...");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("position", 0.5, 0.5);
