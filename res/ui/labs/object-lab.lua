-- The object editor: the actor files and materials on the left, the actor's picture and outline
-- in the middle (points are placed and dragged there, BACKSPACE takes the last one away), its
-- values on the right and what it is below. Positions are fractions of the screen.

UIEvents ("ui/labs/labs-events.lua");

local function List (name, y)
	CreateComp ("Listbox", name);
	SetProperty ("listbox.bm_frame", "ui/labs/gfx/list.png");
	SetProperty ("listbox.bm_selection", "ui/labs/gfx/selection.png");
	SetProperty ("listbox.font", "fonts/text.mft");
	SetProperty ("listbox.padding_left", 14);
	SetProperty ("listbox.padding_top", 10);
	SetProperty ("listbox.padding_right", 10);
	SetProperty ("listbox.padding_bottom", 10);
	SetProperty ("align", "TOPLEFT");
	SetProperty ("position", 0.02, y);
	SetProperty ("scale", 0.6);
end

local function Slider (name, text, y)
	LabText (text, 0.76, y);
	CreateComp ("Slider", name);
	SetProperty ("slider.bm_panel", "ui/labs/gfx/track.png");
	SetProperty ("slider.bm_full", "ui/labs/gfx/fill.png");
	SetProperty ("slider.bm_marker", "ui/labs/gfx/knob.png");
	SetProperty ("align", "VCENTER");
	SetProperty ("position", 0.76, y + 0.04);
end

-- The editor covers the screen.
CreateComp ("Rectangle", "Backdrop");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
SetProperty ("rectangle.rect_width", 1024);
SetProperty ("rectangle.rect_height", 768);
SetProperty ("color", 0.11, 0.12, 0.15, 1.0);

List ("Objects", 0.03);
List ("Materials", 0.5);

-- Where the picture is drawn, fitted, and its middle (the shape's origin).
CreateComp ("Marker", "EditArea");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0.28, 0.03);
SetProperty ("marker.area_width", 460);
SetProperty ("marker.area_height", 520);
CreateComp ("Marker", "GridCenter");
SetProperty ("position", 0.5046875, 0.368);

Slider ("HitPoints", "TextHitPoints", 0.05);
Slider ("Damage", "TextDamage", 0.15);
Slider ("Density", "TextDensity", 0.25);
Slider ("Friction", "TextFriction", 0.35);
Slider ("Restitution", "TextRestitution", 0.45);

LabText ("Filename", 0.28, 0.74);
LabText ("Bitmap", 0.28, 0.78);
LabText ("Type", 0.28, 0.82);
LabText ("Tags", 0.28, 0.86);
LabText ("Material", 0.28, 0.9);
LabText ("Behavior", 0.28, 0.94);

LabButton ("Type", "Type", 0.82, 0.6);
LabButton ("Tags", "Tags", 0.82, 0.65);
LabButton ("Material", "Material", 0.82, 0.7);
LabButton ("Behavior", "Behavior", 0.82, 0.75);
LabButton ("Reset", "Reset", 0.82, 0.85);
LabButton ("Save", "Save", 0.82, 0.9);

-- Each message shows, then fades.
LabText ("Status", 0.28, 0.7);
SetProperty ("visible", 0);
