-- The event script of every editor UI file. The editors' screens handle their components
-- themselves, so it answers no event; run first by each of their UI files (UIEvents), it gives
-- them their shared look.

function LabButton (name, text, x, y, scale)
	CreateComp ("Button", name);
	SetProperty ("button.bm_idle", "ui/labs/gfx/button.png");
	SetProperty ("button.text", text);
	SetProperty ("button.text_scale", 0.65);
	SetProperty ("position", x, y);
	SetProperty ("scale", scale or 0.7);
end

-- A text set at run time, left-aligned.
function LabText (name, x, y)
	CreateComp ("Textbox", name);
	SetProperty ("align", "VCENTER");
	SetProperty ("textbox.text_align", "VCENTER");
	SetProperty ("position", x, y);
	SetProperty ("scale", 0.6);
	SetProperty ("localize", 0);
end

-- A panel's dark box in the middle of the screen.
function LabBackdrop (width, height)
	CreateComp ("Rectangle", "Backdrop");
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("position", 0.5, 0.5);
	SetProperty ("rectangle.rect_width", width);
	SetProperty ("rectangle.rect_height", height);
	SetProperty ("color", 0.08, 0.09, 0.11, 0.92);
end

-- A line of text to type, as wide as the panels. It takes as much as an edit box holds: the
-- tag lists typed here (every flag word of an actor, a level's tags) are far longer than the
-- eight characters an edit box takes by default.
function LabEditbox (name, y, scale)
	CreateComp ("Editbox", name);
	SetProperty ("editbox.max_chars", 255);
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("editbox.bm_panel", "ui/labs/gfx/field.png");
	SetProperty ("editbox.font", "fonts/text.mft");
	SetProperty ("editbox.padding", 8);
	SetProperty ("editbox.text_scale", 0.6);
	SetProperty ("position", 0.5, y);
	SetProperty ("scale", scale);
	SetProperty ("localize", 0);
end
