-- The level editor's palette: every actor shape in a row that scrolls sideways; pointing at one
-- chooses it, a tap on one (or SPACE) closes the palette. The boxes leave categories out.

UIEvents ("ui/labs/labs-events.lua");

CreateComp ("Marker", "Preview");
SetProperty ("position", 0.5, 0.62);

CreateComp ("TouchField", "TF");
SetProperty ("align", "VCENTER");
SetProperty ("position", 0.03125, 0.9);
SetProperty ("touchfield.area_width", 960);
SetProperty ("touchfield.area_height", 64);
SetProperty ("touchfield.content_height", 64);
SetProperty ("touchfield.axis_y_enabled", 0);

local categories = {"AMMOS", "TERRAIN", "ENEMIES", "DECOS", "BLOCKS", "MISC"};
for i, category in ipairs (categories) do
	CreateComp ("Checkbox", "FILTER_" .. category);
	SetProperty ("inherit", "EditorCheckbox");
	SetProperty ("checkbox.text", category);
	SetProperty ("checkbox.value", 1);
	SetProperty ("position", 0.04 + (i - 1) * 0.16, 0.8);
end
