-- Back (or Escape) hangs up: the timeline goes on to the world map.
function OnClick (name)
	if name == "Back" then
		EndTimelineEvent ();
	end
end

function OnKeyDown (key)
	if key == "ESCAPE" then
		EndTimelineEvent ();
	end
end
