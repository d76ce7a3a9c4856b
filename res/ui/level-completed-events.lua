-- The game's phrase for the win shows on the panel. Continue marks the map cell of the level as
-- won (the map conquers it when it is entered again) and returns to the world map.
function OnScreenMessage (name, value)
	if name == "win_phrase" then
		SetProperty ("Phrase:textbox.text", value);
	end
end

function OnClick (name)
	if name == "Continue" then
		WorldMap_SetLastPlayedCellConqueredInLevelCompleted ();
		BeginTimelineEvent ("WorldMap", "FADE_BLACK", false);
	end
end
