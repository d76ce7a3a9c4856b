-- The wardrobe: sixteen slots in a grid of four by four for the items found (the screen shows
-- their pictures, makes the others inactive, shown locked, and hides the slots without an item),
-- and the Baron's head wearing the chosen item, with its name, description and effects below.
-- The head carries one component per item, named by the item's id, where the item sits on it, and
-- the markers of the eyes and the mouth: the wardrobe measures its attach points on them, in the
-- medium head's pixels from its centre. A child's position is a fraction of its parent's size
-- (the head's box is 224 x 232), from the parent's centre; the rest are fractions of the screen.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("textbox.text", "Wardrobe");
SetProperty ("textbox.shadow_offset", 4);
SetProperty ("position", 0.5, 0.1);

-- The slots stand 119 pixels apart, far enough that the focus brackets around one stay clear of
-- the next.
for i = 0, 15 do
	CreateComp ("Button", "ITEM_" .. i);
	SetProperty ("button.bm_idle", "ui/gfx/slot.png");
	SetProperty ("button.bm_disabled", "ui/gfx/slot-locked.png");
	SetProperty ("position", 0.13 + 0.116 * (i % 4), 0.28 + 0.155 * math.floor (i / 4));
end

CreateComp ("Marker", "Head");
SetProperty ("marker.area_width", 224);
SetProperty ("marker.area_height", 232);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.75, 0.44);

-- A part of the head: drawn at the head's scale, at a point given in head pixels.
function HeadPart (type, name, bitmap, x, y)
	CreateComp (type, name);
	if bitmap then
		SetProperty ("image.bitmap", bitmap);
	end
	SetProperty ("parent", "Head");
	SetProperty ("scale_type", "RELATIVE_TO_PARENT");
	SetProperty ("inherit_scale", 1);
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("position", x / 224, y / 232);
end

HeadPart ("Image", "HeadBase", "head/medium/head-base.png", 0, 0);
HeadPart ("Image", "Mouth", "head/medium/mouth-happy.png", 0, 42);
HeadPart ("Marker", "HEAD_EYES", nil, 0, -22);
HeadPart ("Marker", "HEAD_MOUTH", nil, 0, 42);
HeadPart ("Marker", "NONE", nil, 0, 0);
HeadPart ("Image", "CROWN", "items/medium/crown.png", 0, -104);
HeadPart ("Image", "PUMPKIN_STEM", "items/medium/pumpkin-stem.png", 0, -104);
HeadPart ("Image", "MUSTACHE", "items/medium/mustache.png", 0, 29);
HeadPart ("Image", "HALO", "items/medium/halo.png", 0, -126);

CreateComp ("Textbox", "ItemName");
SetProperty ("localize", 0);
SetProperty ("textbox.shadow_offset", 2);
SetProperty ("position", 0.75, 0.73);

CreateComp ("Textbox", "ItemDesc");
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 380);
SetProperty ("position", 0.75, 0.79);

CreateComp ("Textbox", "ItemEffect");
SetProperty ("localize", 0);
SetProperty ("color", 1.0, 0.85, 0.45, 1.0);
SetProperty ("position", 0.75, 0.85);

CreateComp ("Button", "Back");
SetProperty ("button.text", "Back");
SetProperty ("hotkey", "ESCAPE");
SetProperty ("position", 0.3, 0.9);

-- Every item found at once, for developers.
CreateComp ("Button", "Cheat");
SetProperty ("button.text", "Find all");
SetProperty ("required_features", "DEVELOPER_MODE");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.09, 0.94);
