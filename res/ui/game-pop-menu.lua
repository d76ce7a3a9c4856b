-- The pause menu, over a level or over the map: where the Baron is, and the ways on, one under
-- the other. Over a level: back to it, play it again or leave it for the map. Over the map: back
-- to it, to the main menu (and with it the wardrobe, the achievements and the way out) or to the
-- question whether to start the map over. Positions are fractions of the screen.

LuaInclude ("ui/dim.lua");
DimBeneath ();

CreateComp ("Image", "Panel");
SetProperty ("image.bitmap", "ui/art/panel.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Textbox", "Heading");
SetProperty ("textbox.text", "Paused");
SetProperty ("textbox.font", "fonts/title.mft");
-- The title font is tall: at this scale the heading sits inside the panel's top edge.
SetProperty ("scale", 0.75);
SetProperty ("position", 0.5, 0.34);

-- The Baron's square, told at run time and translated by the events script.
CreateComp ("Textbox", "Text");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "");
SetProperty ("position", 0.5, 0.39);

-- A row of the menu; the rows over a level and over the map share their places.
function MenuButton (name, text, row)
	CreateComp ("Button", name);
	SetProperty ("button.text", text);
	SetProperty ("scale", 0.6);
	SetProperty ("position", 0.5, 0.47 + 0.085 * row);
end

MenuButton ("Resume", "Resume", 0);
-- Escape closes the menu as it opened it.
SetProperty ("hotkey", "ESCAPE");
MenuButton ("Restart", "Restart", 1);
MenuButton ("Map", "Map", 2);
MenuButton ("MainMenu", "Main menu", 1);
MenuButton ("ResetProgress", "Reset progress", 2);
