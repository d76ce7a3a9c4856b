-- Start the map over, as a new player finds it? Escape cancels.
-- Positions are fractions of the screen, from its top left corner.

LuaInclude ("ui/dim.lua");
DimBeneath ();

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Question");
SetProperty ("textbox.text", "Start this map over? The squares won on it are lost.");
SetProperty ("textbox.textbox_width", 400);
SetProperty ("position", 0.5, 0.42);

CreateComp ("Button", "Reset");
SetProperty ("button.text", "Reset");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.4, 0.6);

CreateComp ("Button", "Cancel");
SetProperty ("button.text", "Cancel");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.6, 0.6);
