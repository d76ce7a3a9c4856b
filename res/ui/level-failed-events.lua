-- A lost level leaves the map's cell as it was: the map moves the Baron back beside it.
LuaInclude ("ui/level-flow.lua");

function OnScreenMessage (name, value)
	if name == "lose_phrase" then
		SetProperty ("Text:textbox.text", value);
	end
end

function OnClick (name)
	if name == "Continue" then
		LeaveLevel ();
	elseif name == "Retry" then
		RetryLevel ();
	end
end
