-- The game sends its praise. The win is already kept (the screen records it as it comes in):
-- Continue only leads back to where the level was started.
LuaInclude ("ui/level-flow.lua");

function OnScreenMessage (name, value)
	if name == "win_phrase" then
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
