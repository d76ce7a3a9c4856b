-- The developer's cell dialog: the data of the cell under the pointer (the screen writes the
-- texts) and what can be done with its level file: create it from the terrain's template, or
-- play, edit or delete it; OK (or Escape) closes it. Positions are fractions of the screen, from
-- its top left corner.

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);
SetProperty ("scale", 1.2);

-- The cell's level, drawn by the screen into this box at the panel's right; the texts go over it.
CreateComp ("Marker", "Preview");
SetProperty ("marker.area_width", 160);
SetProperty ("marker.area_height", 100);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.68, 0.42);
SetProperty ("custom_draw", 1);

-- A label and its value, one row each.
function Row (label, name, y)
	CreateComp ("Textbox", name .. "Label");
	SetProperty ("textbox.text", label);
	SetProperty ("align", "RIGHT VCENTER");
	SetProperty ("position", 0.42, y);
	CreateComp ("Textbox", name);
	SetProperty ("localize", 0);
	SetProperty ("align", "LEFT VCENTER");
	SetProperty ("position", 0.45, y);
end

Row ("Cell", "Cell", 0.3);
Row ("Terrain", "Terrain", 0.36);
Row ("Content", "Content", 0.42);
Row ("Tags", "Tags", 0.48);
Row ("Action", "Action", 0.54);

CreateComp ("Button", "Create");
SetProperty ("button.text", "Create");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.5, 0.64);

-- Play, Edit and Delete show together: a button's width apart and a little more.
CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.33, 0.64);

CreateComp ("Button", "Edit");
SetProperty ("button.text", "Edit");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.5, 0.64);

CreateComp ("Button", "Delete");
SetProperty ("button.text", "Delete");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.67, 0.64);

CreateComp ("Button", "OK");
SetProperty ("button.text", "OK");
SetProperty ("hotkey", "ESCAPE");
SetProperty ("scale", 0.6);
SetProperty ("position", 0.5, 0.74);
