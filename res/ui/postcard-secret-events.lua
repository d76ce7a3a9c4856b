-- OK and Escape close the note.
function OnClick (name)
	if name == "OK" then
		PopScreen ();
	end
end

function OnKeyDown (key)
	if key == "ESCAPE" then
		PopScreen ();
	end
end
