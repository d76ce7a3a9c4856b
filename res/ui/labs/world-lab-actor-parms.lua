-- The level editor's actor panel: the picked actor's picture, its flags as check boxes (one per
-- flag word, laid out by "aligner") and as words in "Tags", which OK takes.

UIEvents ("ui/labs/labs-events.lua");

LabBackdrop (800, 640);

-- The actor's bitmap is drawn in this box, smaller when it is larger.
CreateComp ("Marker", "Preview");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.2);
SetProperty ("marker.area_width", 600);
SetProperty ("marker.area_height", 150);
SetProperty ("custom_draw", 1);

LabEditbox ("Tags", 0.33, 1.0);

CreateComp ("Aligner", "aligner");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.57);
SetProperty ("aligner.area_width", 660);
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

LabButton ("CalculateBounds", "Bounds", 0.42, 0.84);
LabButton ("OK", "OK", 0.58, 0.84);
