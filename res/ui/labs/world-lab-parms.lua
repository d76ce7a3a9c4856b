-- The level editor's world panel: the level's tags (kept on OK) and its ammunition, one button
-- per entry of ammos.xml adding it to the list, RemoveAmmo taking the last one away.

UIEvents ("ui/labs/labs-events.lua");

local function Button (name, text, x, y)
	CreateComp ("Button", name);
	SetProperty ("button.bm_idle", "ui/labs/gfx/button.png");
	SetProperty ("button.text", text);
	SetProperty ("button.text_scale", 0.65);
	SetProperty ("position", x, y);
	SetProperty ("scale", 0.7);
end

CreateComp ("Rectangle", "Backdrop");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.5);
SetProperty ("rectangle.rect_width", 560);
SetProperty ("rectangle.rect_height", 560);
SetProperty ("color", 0.08, 0.09, 0.11, 0.92);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "World");
SetProperty ("position", 0.5, 0.17);
SetProperty ("scale", 0.8);

CreateComp ("Editbox", "Tags");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("editbox.bm_panel", "ui/labs/gfx/field.png");
SetProperty ("editbox.font", "fonts/text.mft");
SetProperty ("editbox.padding", 8);
SetProperty ("editbox.text_scale", 0.6);
SetProperty ("position", 0.5, 0.25);
SetProperty ("scale", 1.4);
SetProperty ("localize", 0);

CreateComp ("Textbox", "Ammos");
SetProperty ("textbox.textbox_width", 780);
SetProperty ("position", 0.5, 0.33);
SetProperty ("scale", 0.6);
SetProperty ("localize", 0);

-- Four rows of four; an entry's picture is its button's icon.
for n = 1, 16 do
	CreateComp ("Button", "Ammo" .. n);
	SetProperty ("button.bm_idle", "ui/labs/gfx/slot.png");
	SetProperty ("position", 0.5 + (((n - 1) % 4) - 1.5) * 0.07, 0.41 + math.floor ((n - 1) / 4) * 0.09);
	SetProperty ("visible", 0);
end

Button ("RemoveAmmo", "Remove", 0.4, 0.8);
Button ("CalculateBounds", "Bounds", 0.6, 0.8);
Button ("OK", "OK", 0.5, 0.86);
