-- Show opens the achievements in the dialog's place.
function OnClick (name)
	if name == "OK" then
		PopScreen ();
	elseif name == "Show" then
		PopScreen ();
		PushScreen ("Achievements");
	end
end
