-- Back starts the flow over from the title (the world map follows the menu in the timeline).
function OnClick (name)
	if name == "Back" then
		BeginTimelineEvent ("!FIRST");
	end
end
