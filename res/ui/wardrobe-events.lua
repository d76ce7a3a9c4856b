-- Back (or Escape, its hot key) closes the wardrobe over whatever opened it.
function OnClick (name)
	if name == "Back" then
		PopScreen ();
	end
end
