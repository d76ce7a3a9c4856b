-- Play ends the menu's timeline event and goes on to the next; the wardrobe and the achievements
-- open over the menu.
function OnClick (name)
	if name == "Play" then
		EndTimelineEvent ();
	elseif name == "Wardrobe" then
		PushScreen ("Wardrobe");
	elseif name == "Achievements" then
		AM_ShowAchievements ();
	elseif name == "Quit" then
		KorvaShutdown ();
	end
end
