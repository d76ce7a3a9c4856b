-- Back (or Escape, its hot key) closes the achievements over whatever opened them.
function OnClick (name)
	if name == "Back" then
		PopScreen ();
	end
end
