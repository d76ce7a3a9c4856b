-- The game's phrase for the loss shows on the panel. Retry plays the level again; Map returns to
-- the world map, where the avatar steps back from the cell.
function OnScreenMessage (name, value)
	if name == "lose_phrase" then
		SetProperty ("Phrase:textbox.text", value);
	end
end

function OnClick (name)
	if name == "Retry" then
		RestartTimelineEvent ();
	elseif name == "Map" then
		BeginTimelineEvent ("WorldMap", "FADE_BLACK", false);
	end
end
