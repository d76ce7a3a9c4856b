-- Send a greeting through the platform's alert service.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Question");
SetProperty ("textbox.text", "Send a greeting from the end of the world?");
SetProperty ("textbox.textbox_width", 400);
SetProperty ("position", 0.5, 0.42);

CreateComp ("Button", "Send");
SetProperty ("button.text", "Send");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.4, 0.62);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.6, 0.62);
