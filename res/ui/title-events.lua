-- Play ends the title's timeline event: the menu follows.
function OnClick (name)
	if name == "Play" then
		EndTimelineEvent ();
	end
end
