-- The hall of diamonds, over the map, dimmed, in a panel of 880 x 600: a button per terrain, the
-- conquered levels of the chosen terrain as diamond slots, the selected level's preview, the
-- diamond count and the watermark of the player's statistics. Positions are fractions of the
-- screen; what stands near the panel's corners keeps clear of their rounding.

LuaInclude ("ui/dim.lua");
DimBeneath ();

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel-large.png");
SetProperty ("position", 0.5, 0.5);

local terrains = { "green", "autumn", "marsh", "blue", "brass", "snow" };
for i, terrain in ipairs (terrains) do
	CreateComp ("Button", "Terrain_" .. terrain);
	SetProperty ("scale", 0.5);
	SetProperty ("position", 0.135 + 0.075 * (i - 1), 0.22);
end

-- Shown by the screen once a terrain with a conquered level is chosen. The two frames lie over
-- the buttons they mark and let the clicks through to them.
CreateComp ("Image", "TerrainSelector");
SetProperty ("image.bitmap", "ui/gfx/level-selector.png");
SetProperty ("scale", 1.15);
SetProperty ("visible", 0);
SetProperty ("active", 0);

-- Eight to a row, under the terrains.
for i = 1, 32 do
	CreateComp ("Button", "Level_" .. i);
	SetProperty ("button.bm_idle", "ui/gfx/diamond-slot.png");
	SetProperty ("scale", 0.6);
	SetProperty ("position", 0.13 + 0.063 * ((i - 1) % 8), 0.33 + 0.1 * math.floor ((i - 1) / 8));
end

-- Around the selected level, hidden with its button while no level is listed.
CreateComp ("Image", "Selector");
SetProperty ("image.bitmap", "ui/gfx/level-selector.png");
SetProperty ("parent", "Level_1");
SetProperty ("active", 0);

-- Of a level's own 4:3 shape.
CreateComp ("Marker", "Preview");
SetProperty ("marker.area_width", 280);
SetProperty ("marker.area_height", 210);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.78, 0.4);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "Diamonds");
SetProperty ("localize", 0);
SetProperty ("position", 0.78, 0.58);

CreateComp ("Textbox", "Watermark");
SetProperty ("localize", 0);
SetProperty ("position", 0.78, 0.74);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.78, 0.66);

CreateComp ("Button", "Exit");
SetProperty ("button.text", "Exit");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.78, 0.81);
