-- The transition screen between timeline events. It draws its black cover itself; "fader" is
-- the component whose alpha follows the transition type (opaque for a fade to black, clear for a
-- dynamic switch).

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("width", 1024);
SetProperty ("height", 768);
SetProperty ("color", 0.0, 0.0, 0.0, 1.0);
