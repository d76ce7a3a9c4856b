-- The game screen: the game draws the level beneath these components. Pause and Restart sit in
-- the top right corner, far enough in for the focus brackets around them to stay on the screen
-- and clear of the frame's corner (a mirrored level moves them to the same places at the top
-- left), and a tenth of the screen apart, so that the brackets around one stay clear of the next;
-- EditLevel is the developer's way into the level editor. Positions are fractions of the screen,
-- from its top left corner.

CreateComp ("Button", "Pause");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("button.text", "II");
SetProperty ("position", 0.94, 0.08);

CreateComp ("Button", "Restart");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("button.text", "R");
SetProperty ("position", 0.84, 0.08);

CreateComp ("Button", "EditLevel");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("button.text", "E");
SetProperty ("position", 0.74, 0.08);
SetProperty ("required_features", "DEVELOPER_MODE");

-- The hint of the first level: it starts faded out, and the game fades it in while the Baron
-- swings on a level that asks for it. Wrapped to stay clear of the buttons in the corners. Its
-- white letters are outlined in near black, as the level's name is, to read on every sky (the
-- white paper and the snow too).
CreateComp ("Textbox", "Tutorial");
SetProperty ("position", 0.5, 0.2);
SetProperty ("textbox.textbox_width", 600);
SetProperty ("textbox.outline_width", 3);
SetProperty ("fading", 1);
SetProperty ("fading_akey", 0);
-- The screen writes the hint in the player's language: the text is not translated again.
SetProperty ("localize", 0);
