-- Where the player goes from a level, shared by the end screens and the pause menu: a level of
-- the map goes back to the map, one of a level set to the set's screen, any other to the map of
-- its own timeline; a retry plays the same level again.

-- The place left for is where the next start resumes: a level left is not played again there.
function LeaveLevel ()
	if EventExists ("LevelSet") then
		BeginTimelineEvent ("LevelSet", "FADE_BLACK", true);
	elseif EventExists ("WorldMap") then
		BeginTimelineEvent ("WorldMap", "FADE_BLACK", true);
	else
		BeginTimelineEvent ("Return", "FADE_BLACK", true);
	end
end

function RetryLevel ()
	PopScreen ();
	InitGameLevel ("!ISOLATED_LEVEL");
end
