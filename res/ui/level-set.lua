-- The layout the level sets share, included by their UI files: over the map, dimmed, a panel
-- holding a grid of buttons, one per level (the screen puts a crate on those not won yet), the
-- selection frame, the selected level's preview, Play and Exit. Positions are fractions of the
-- screen; the panel spans 880 x 600 of the screen's 1024 x 768.

UIEvents ("ui/level-set-events.lua");
LuaInclude ("ui/dim.lua");

function LevelSet (levels)
	DimBeneath ();

	CreateComp ("Image", "Panel");
	SetProperty ("image.bitmap", "ui/art/panel-large.png");
	SetProperty ("position", 0.5, 0.5);

	-- Four to a row, from the panel's top left corner.
	for i = 1, levels do
		CreateComp ("Button", "Level_" .. i);
		SetProperty ("button.bm_idle", "ui/gfx/button-level.png");
		SetProperty ("localize", 0);
		SetProperty ("button.text", "" .. i);
		SetProperty ("position", 0.165 + 0.095 * ((i - 1) % 4), 0.3 + 0.13 * math.floor ((i - 1) / 4));
	end

	-- The frame lies over the selected level's button: it lets a click through to it, which
	-- starts that level.
	CreateComp ("Image", "Selector");
	SetProperty ("image.bitmap", "ui/gfx/level-selector.png");
	SetProperty ("parent", "Level_1");
	SetProperty ("active", 0);

	-- The selected level's picture, drawn by the screen into this box, of a level's own 4:3 shape.
	CreateComp ("Marker", "Preview");
	SetProperty ("marker.area_width", 320);
	SetProperty ("marker.area_height", 240);
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("position", 0.72, 0.43);
	SetProperty ("custom_draw", 1);

	CreateComp ("Button", "Play");
	SetProperty ("button.text", "Play");
	SetProperty ("scale", 0.7);
	SetProperty ("position", 0.72, 0.63);

	-- Clear of the panel's rounded corner.
	CreateComp ("Button", "Exit");
	SetProperty ("button.text", "Exit");
	SetProperty ("scale", 0.6);
	SetProperty ("position", 0.78, 0.81);
end
