-- The note's text comes from the map.
LuaInclude ("ui/dialog-events.lua");

function OnScreenMessage (name, value)
	if name == "text" then
		SetProperty ("Text:textbox.text", value);
	end
end
