-- The game sends its praise; a win on the map is kept for the map, which conquers the cell when
-- it comes back.
LuaInclude ("ui/level-flow.lua");

function OnScreenMessage (name, value)
	if name == "win_phrase" then
		SetProperty ("Text:textbox.text", value);
	end
end

function OnClick (name)
	if name == "Continue" then
		if PlayedOnTheMap () then
			WorldMap_SetLastPlayedCellConqueredInLevelCompleted ();
		end
		LeaveLevel ();
	elseif name == "Retry" then
		RetryLevel ();
	end
end
