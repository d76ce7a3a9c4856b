-- What the game's small dialogs share: OK closes the dialog. A dialog with nothing more to do
-- takes this file as its events; the others include it.
function OnClick (name)
	if name == "OK" then
		PopScreen ();
	end
end
