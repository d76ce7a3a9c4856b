-- The hall of diamonds: a button per terrain, the conquered levels of the chosen terrain as
-- diamond slots, the selected level's preview, the diamond count and the watermark of the
-- player's statistics. Positions are fractions of the screen.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

local terrains = { "green", "autumn", "marsh", "blue", "brass", "snow" };
for i, terrain in ipairs (terrains) do
	CreateComp ("Button", "Terrain_" .. terrain);
	SetProperty ("scale", 0.5);
	SetProperty ("position", 0.08 + 0.09 * (i - 1), 0.1);
end

CreateComp ("Image", "TerrainSelector");
SetProperty ("image.bitmap", "ui/gfx/level-selector.png");
SetProperty ("scale", 1.15);

for i = 1, 32 do
	CreateComp ("Button", "Level_" .. i);
	SetProperty ("button.bm_idle", "ui/gfx/diamond-slot.png");
	SetProperty ("scale", 0.6);
	SetProperty ("position", 0.08 + 0.07 * ((i - 1) % 8), 0.25 + 0.12 * math.floor ((i - 1) / 8));
end

CreateComp ("Image", "Selector");
SetProperty ("image.bitmap", "ui/gfx/level-selector.png");

CreateComp ("Marker", "Preview");
SetProperty ("marker.area_width", 280);
SetProperty ("marker.area_height", 175);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.8, 0.4);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "Diamonds");
SetProperty ("localize", 0);
SetProperty ("position", 0.8, 0.62);

CreateComp ("Textbox", "Watermark");
SetProperty ("localize", 0);
SetProperty ("position", 0.8, 0.78);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.8, 0.7);

CreateComp ("Button", "Exit");
SetProperty ("button.text", "Exit");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.9, 0.92);
