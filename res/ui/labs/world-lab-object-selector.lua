-- The level editor's palette: every actor shape in a row that scrolls sideways; pointing at one
-- chooses it, a tap on one (or SPACE) closes the palette. The boxes leave categories out.

UIEvents ("ui/labs/labs-events.lua");

-- The box the chosen shape's picture is shown in, smaller when the picture is larger.
CreateComp ("Marker", "Preview");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.62);
SetProperty ("marker.area_width", 480);
SetProperty ("marker.area_height", 240);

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
	-- Over the level, which starts as the white template: written in the editors' dark.
	SetProperty ("checkbox.text_color", 0.08, 0.09, 0.11, 1.0);
	SetProperty ("checkbox.text", category);
	SetProperty ("checkbox.value", 1);
	SetProperty ("position", 0.04 + (i - 1) * 0.16, 0.8);
end
