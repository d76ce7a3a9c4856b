-- The achievements: sixteen slots in a grid of four by four, each showing an achievement's medal
-- (the screen darkens the locked ones and hides the slots without one), and beside them the
-- chosen achievement's medal, name and description, which the screen fills in.
-- Positions are fractions of the screen, from its top left corner.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("textbox.text", "Achievements");
SetProperty ("textbox.shadow_offset", 4);
SetProperty ("position", 0.5, 0.1);

for i = 0, 15 do
	CreateComp ("Button", "ITEM_" .. i);
	SetProperty ("button.bm_idle", "ui/gfx/slot.png");
	SetProperty ("position", 0.13 + 0.105 * (i % 4), 0.28 + 0.14 * math.floor (i / 4));
end

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.75, 0.5);
SetProperty ("scale", 0.9);

CreateComp ("Image", "Icon");
SetProperty ("position", 0.75, 0.39);
SetProperty ("scale", 1.5);

CreateComp ("Textbox", "ItemName");
SetProperty ("localize", 0);
SetProperty ("textbox.shadow_offset", 2);
SetProperty ("position", 0.75, 0.53);

CreateComp ("Textbox", "ItemDesc");
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 360);
SetProperty ("position", 0.75, 0.61);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("hotkey", "ESCAPE");
SetProperty ("position", 0.5, 0.9);
