-- The level editor: a bar of tools along the top with the status line under them ("panel":
-- clicks on it do not reach the world),
-- the world under it. A click places the shape shown at the cursor (with SHIFT as a decoration),
-- or in edit mode picks an actor to drag (a right click opens its flags); the wheel turns the
-- shape (with ALT scales it), A and Z step through the shapes, R straightens it, SPACE opens the
-- palette, BACKSPACE takes the newest actor away (with SHIFT the newest decoration), DELETE the
-- picked one, H marks it HARDCORE; the arrows move the view (with CONTROL turn the picked actor),
-- PAGEUP and PAGEDOWN zoom.

UIEvents ("ui/labs/labs-events.lua");

CreateComp ("Rectangle", "panel");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1024);
SetProperty ("rectangle.rect_height", 76);
SetProperty ("color", 0.08, 0.09, 0.11, 0.85);

-- The tools stand far enough from the window's edges and its frame's corners that the focus
-- brackets around the first and the last show whole, and far enough apart that the brackets
-- around one stay clear of the next.
LabButton ("Reset", "Reset", 0.062, 0.04, 0.56);
LabButton ("Load", "Load", 0.1585, 0.04, 0.56);
LabButton ("Save", "Save", 0.255, 0.04, 0.56);
LabButton ("Play", "Play", 0.3515, 0.04, 0.56);
SetProperty ("localize", 0);
LabButton ("ModeCreate", "Create", 0.448, 0.04, 0.56);
LabButton ("ModeEdit", "Edit", 0.5445, 0.04, 0.56);
LabButton ("SelectObject", "Shapes", 0.641, 0.04, 0.56);
LabButton ("WorldParms", "World", 0.7375, 0.04, 0.56);
LabButton ("UpdateStep", "Settle", 0.834, 0.04, 0.56);
LabButton ("Exit", "Exit", 0.936, 0.04, 0.56);

-- What Save did, or why it saved nothing, on the bar under the tools (clear of the focus brackets
-- around them): readable over any terrain.
LabText ("Status", 0.01, 0.08);
SetProperty ("visible", 0);
