-- The layout the level sets share, included by their UI files: a button per level (the screen
-- puts a crate on those not won yet), the selection frame, the selected level's preview, Play
-- and Exit. Positions are fractions of the screen.

UIEvents ("ui/level-set-events.lua");

function LevelSet (levels)
	CreateComp ("Image", "Panel");
	SetProperty ("image.bitmap", "ui/art/panel.png");
	SetProperty ("position", 0.5, 0.5);

	for i = 1, levels do
		CreateComp ("Button", "Level_" .. i);
		SetProperty ("button.bm_idle", "ui/gfx/button-level.png");
		SetProperty ("localize", 0);
		SetProperty ("button.text", "" .. i);
		SetProperty ("position", 0.14 + 0.1 * ((i - 1) % 4), 0.22 + 0.13 * math.floor ((i - 1) / 4));
	end

	CreateComp ("Image", "Selector");
	SetProperty ("image.bitmap", "ui/gfx/level-selector.png");
	SetProperty ("parent", "Level_1");

	-- The selected level's picture, drawn by the screen into this box.
	CreateComp ("Marker", "Preview");
	SetProperty ("marker.area_width", 320);
	SetProperty ("marker.area_height", 200);
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("position", 0.74, 0.42);
	SetProperty ("custom_draw", 1);

	CreateComp ("Button", "Play");
	SetProperty ("button.text", "Play");
	SetProperty ("scale", 0.7);
	SetProperty ("position", 0.74, 0.68);

	CreateComp ("Button", "Exit");
	SetProperty ("button.text", "Exit");
	SetProperty ("scale", 0.6);
	SetProperty ("position", 0.88, 0.9);
end
