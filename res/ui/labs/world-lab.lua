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
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0.08, 0.09, 0.11, 0.85);

LabButton ("Reset", "Reset", 0.05, 0.03, 0.65);
LabButton ("Load", "Load", 0.147, 0.03, 0.65);
LabButton ("Save", "Save", 0.244, 0.03, 0.65);
LabButton ("Play", "Play", 0.341, 0.03, 0.65);
SetProperty ("localize", 0);
LabButton ("ModeCreate", "Create", 0.438, 0.03, 0.65);
LabButton ("ModeEdit", "Edit", 0.535, 0.03, 0.65);
LabButton ("SelectObject", "Shapes", 0.632, 0.03, 0.65);
LabButton ("WorldParms", "World", 0.729, 0.03, 0.65);
LabButton ("UpdateStep", "Settle", 0.826, 0.03, 0.65);
LabButton ("Exit", "Exit", 0.943, 0.03, 0.65);

-- What Save did, or why it saved nothing, on the bar under the tools: readable over any terrain.
LabText ("Status", 0.01, 0.075);
SetProperty ("visible", 0);
