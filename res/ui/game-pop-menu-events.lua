-- Over the map the menu only closes; over a level it also restarts it or leaves it.
LuaInclude ("ui/level-flow.lua");

function OnScreenMessage (name, value)
	if name == "location" then
		SetProperty ("Text:textbox.text", "Square " .. value);
	end
end

function OnEnter ()
	local in_level = IsScreenInStack ("GameBaronTumble");
	SetProperty ("Restart:visible", in_level);
	if not in_level then
		SetProperty ("Text:textbox.text", "");
	end
end

function OnClick (name)
	if name == "Resume" then
		PopScreen ();
	elseif name == "Restart" then
		RetryLevel ();
	elseif name == "Map" then
		if IsScreenInStack ("GameBaronTumble") then
			LeaveLevel ();
		else
			PopScreen ();
		end
	end
end
