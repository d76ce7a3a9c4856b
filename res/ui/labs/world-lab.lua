-- The level editor: a bar of tools along the top ("panel": clicks on it do not reach the world),
-- the world under it. A click places the shape shown at the cursor (with SHIFT as a decoration),
-- or in edit mode picks an actor to drag (a right click opens its flags); the wheel turns the
-- shape (with ALT scales it), A and Z step through the shapes, R straightens it, SPACE opens the
-- palette, BACKSPACE takes the newest actor away (with SHIFT the newest decoration), DELETE the
-- picked one, H marks it HARDCORE; the arrows move the view (with CONTROL turn the picked actor),
-- PAGEUP and PAGEDOWN zoom.

UIEvents ("ui/labs/labs-events.lua");

local function Button (name, text, x)
	CreateComp ("Button", name);
	SetProperty ("button.bm_idle", "ui/labs/gfx/button.png");
	SetProperty ("button.text", text);
	SetProperty ("button.text_scale", 0.65);
	SetProperty ("position", x, 0.03);
	SetProperty ("scale", 0.65);
end

CreateComp ("Rectangle", "panel");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1024);
SetProperty ("rectangle.rect_height", 46);
SetProperty ("color", 0.08, 0.09, 0.11, 0.85);

Button ("Reset", "Reset", 0.05);
Button ("Load", "Load", 0.147);
Button ("Save", "Save", 0.244);
Button ("Play", "Play", 0.341);
SetProperty ("localize", 0);
Button ("ModeCreate", "Create", 0.438);
Button ("ModeEdit", "Edit", 0.535);
Button ("SelectObject", "Shapes", 0.632);
Button ("WorldParms", "World", 0.729);
Button ("UpdateStep", "Settle", 0.826);
Button ("Exit", "Exit", 0.943);
