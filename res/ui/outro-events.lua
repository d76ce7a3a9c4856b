-- The outro ends its timeline event: the flow starts over. Opened from its square on the map,
-- it only closes.
function OnClick (name)
	if name == "OK" then
		if GetCurrentTimelineEvent () == "outro" then
			EndTimelineEvent ();
		else
			PopScreen ();
		end
	end
end
