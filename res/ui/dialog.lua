-- The layout the game's small dialogs share, included by their UI files: over the screen beneath,
-- dimmed, a panel in the middle of the screen, a heading, a text wrapped to the panel (the
-- component "Text") and a row of buttons. The texts given here are the source texts of the
-- translation table.

LuaInclude ("ui/dim.lua");

function Dialog (heading, text, buttons)
	DimBeneath ();

	CreateComp ("Image", "Panel");
	SetProperty ("image.bitmap", "ui/art/panel.png");
	SetProperty ("position", 0.5, 0.5);

	CreateComp ("Textbox", "Heading");
	SetProperty ("textbox.text", heading);
	SetProperty ("textbox.font", "fonts/title.mft");
	-- A long heading is shrunk to the panel's width.
	SetProperty ("textbox.textbox_width", 440);
	SetProperty ("textbox.fit_inside_textbox", 1);
	SetProperty ("position", 0.5, 0.365);

	CreateComp ("Textbox", "Text");
	-- A dialog without a text of its own is told it at run time, already in the player's
	-- language.
	if text == "" then
		SetProperty ("localize", 0);
	end
	SetProperty ("textbox.text", text);
	-- Wrapped inside the panel (480 wide), a margin left on either side.
	SetProperty ("textbox.textbox_width", 400);
	SetProperty ("position", 0.5, 0.48);

	-- Buttons side by side under the text, as many as given (two fit the panel): at this scale a
	-- button is narrower than the space between two.
	local count = table.getn (buttons);
	for i, name in ipairs (buttons) do
		CreateComp ("Button", name);
		SetProperty ("button.text", name);
		SetProperty ("scale", 0.7);
		SetProperty ("position", 0.5 + (i - (count + 1) / 2) * 0.2, 0.6);
	end
end
