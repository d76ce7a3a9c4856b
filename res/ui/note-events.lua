function OnScreenMessage (name, value)
	if name == "text" then
		SetProperty ("Text:textbox.text", value);
	end
end

function OnClick (name)
	if name == "OK" then
		PopScreen ();
	end
end
