-- Back ends the menu's timeline event; the timeline wraps round to the title.
function OnClick (name)
	if name == "Back" then
		EndTimelineEvent ();
	end
end
