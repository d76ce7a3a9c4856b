-- The loading screen: the title, the Baron's head (the screen draws it into "TheHead") and the
-- start prompt, which the screen writes into "Subtitle" and fades in once every screen is loaded.
-- The screen animates all of them; the pumpkin stem shows in the Halloween season only.
-- Positions are fractions of the screen, from its top left corner; a child's are fractions of its
-- parent's size, from the parent's centre.

CreateComp ("Image", "Logo");
SetProperty ("image.bitmap", "ui/art/logo.png");
SetProperty ("position", 0.5, 0.42);

-- The medium head's box, 224 x 232 pixels.
CreateComp ("Marker", "TheHead");
SetProperty ("marker.area_width", 224);
SetProperty ("marker.area_height", 232);
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("position", 0.5, 0.64);
SetProperty ("scale", 0.772);
SetProperty ("custom_draw", 1);

-- On the crown of the head, 104 pixels above its centre.
CreateComp ("Image", "Stem");
SetProperty ("image.bitmap", "items/medium/pumpkin-stem.png");
SetProperty ("parent", "TheHead");
SetProperty ("scale_type", "RELATIVE_TO_PARENT");
SetProperty ("inherit_scale", 1);
SetProperty ("position", 0, -0.4483);
SetProperty ("visible", 0);

CreateComp ("Textbox", "Subtitle");
SetProperty ("localize", 0);
SetProperty ("textbox.shadow_offset", 2);
SetProperty ("position", 0.5, 0.91);
SetProperty ("alpha", 0);
