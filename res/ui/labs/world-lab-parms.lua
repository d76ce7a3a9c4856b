-- The level editor's world panel: the level's tags (kept on OK) and its ammunition, one button
-- per entry of ammos.xml adding it to the list, RemoveAmmo taking the last one away.

UIEvents ("ui/labs/labs-events.lua");

LabBackdrop (560, 600);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "World");
SetProperty ("position", 0.5, 0.17);
SetProperty ("scale", 0.8);

LabEditbox ("Tags", 0.25, 0.8);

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

LabButton ("RemoveAmmo", "Remove", 0.4, 0.8);
LabButton ("CalculateBounds", "Bounds", 0.6, 0.8);
LabButton ("OK", "OK", 0.5, 0.86);
