-- Play the level of the cell the Baron stands on again? The preview shows the level; Back (or
-- Escape) closes the question.
-- Positions are fractions of the screen, from its top left corner.

LuaInclude ("ui/dim.lua");
DimBeneath ();

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Question");
SetProperty ("textbox.text", "Play this level again?");
SetProperty ("position", 0.5, 0.33);

-- The level's picture, drawn by the screen into this box.
CreateComp ("Marker", "Preview");
SetProperty ("marker.area_width", 240);
SetProperty ("marker.area_height", 150);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.49);
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.4, 0.66);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("hotkey", "ESCAPE");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.6, 0.66);
