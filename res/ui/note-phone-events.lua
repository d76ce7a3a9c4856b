function OnClick (name)
	if name == "OK" then
		PopScreen ();
	end
end
