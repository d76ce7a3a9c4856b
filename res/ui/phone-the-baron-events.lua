-- Back (or Escape) hangs up and returns to the world map.
function OnClick (name)
	if name == "Back" then
		BeginTimelineEvent ("WorldMap", "FADE_BLACK", false);
	end
end

function OnKeyDown (key)
	if key == "ESCAPE" then
		BeginTimelineEvent ("WorldMap", "FADE_BLACK", false);
	end
end
