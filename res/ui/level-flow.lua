-- Where the player goes from a level, shared by the end screens and the pause menu: back to where
-- the level was started from (the map, the level set's screen, the hall of diamonds), which the
-- next start of the game resumes at, or the same level again from its start.

function LeaveLevel ()
	Game_LeaveLevel ();
end

function RetryLevel ()
	PopScreen ();
	Game_RetryLevel ();
end
