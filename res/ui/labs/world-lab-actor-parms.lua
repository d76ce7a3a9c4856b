-- The level editor's actor panel: the picked actor's picture, its flags as check boxes (one per
-- flag word, laid out by "aligner") and as words in "Tags", which OK takes.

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
SetProperty ("rectangle.rect_width", 720);
SetProperty ("rectangle.rect_height", 640);
SetProperty ("color", 0.08, 0.09, 0.11, 0.92);

-- The actor's bitmap is drawn here.
CreateComp ("Marker", "Preview");
SetProperty ("position", 0.5, 0.2);
SetProperty ("custom_draw", 1);

CreateComp ("Editbox", "Tags");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("editbox.bm_panel", "ui/labs/gfx/field.png");
SetProperty ("editbox.font", "fonts/text.mft");
SetProperty ("editbox.padding", 8);
SetProperty ("editbox.text_scale", 0.5);
SetProperty ("position", 0.5, 0.33);
SetProperty ("scale", 2.6);
SetProperty ("localize", 0);

CreateComp ("Aligner", "aligner");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.57);
SetProperty ("aligner.area_width", 600);
SetProperty ("aligner.area_height", 300);
SetProperty ("aligner.fixed_num_columns", 3);

for _, flag in ipairs ({"SENSOR", "BULLET", "ROTATE_FREE", "ROTATE", "ATTACHED_TO_WORLD",
		"NO_GRAVITY", "FORCE_COLLISIONS", "DRAW_FLOATING", "DRAW_SQUISHY", "FORCEFIELD",
		"DOUBLE_FORCEFIELD", "IMMORTAL", "MOVE_LEFT_RIGHT", "MOVE_UP_DOWN", "REQUIRED_TARGET",
		"BONUS_TARGET", "AMMO"}) do
	CreateComp ("Checkbox", "FLAG_" .. flag);
	SetProperty ("parent", "aligner");
	SetProperty ("inherit", "EditorCheckbox");
	SetProperty ("checkbox.text", flag);
end

Button ("CalculateBounds", "Bounds", 0.42, 0.84);
Button ("OK", "OK", 0.58, 0.84);
