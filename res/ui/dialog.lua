-- The layout the game's small dialogs share, included by their UI files: a panel in the middle
-- of the screen, a heading, a line of text (the component "Text") and a row of buttons. The texts
-- given here are the source texts of the translation table.

function Dialog (heading, text, buttons)
	CreateComp ("Image", "Panel");
	SetProperty ("image.bitmap", "ui/art/panel.png");
	SetProperty ("position", 0.5, 0.5);

	CreateComp ("Textbox", "Heading");
	SetProperty ("textbox.text", heading);
	SetProperty ("textbox.font", "fonts/title.mft");
	SetProperty ("position", 0.5, 0.365);

	CreateComp ("Textbox", "Text");
	-- A dialog without a text of its own is told it at run time, already in the player's
	-- language.
	if text == "" then
		SetProperty ("localize", 0);
	end
	SetProperty ("textbox.text", text);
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
