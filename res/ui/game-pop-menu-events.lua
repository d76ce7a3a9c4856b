-- Over a level the menu restarts it or leaves it; over the map it leads to the main menu or to
-- the reset of the map's progress.
LuaInclude ("ui/level-flow.lua");

function OnScreenMessage (name, value)
	if name == "location" then
		SetProperty ("Text:textbox.text", string.format (Localize ("Square %s"), value));
	end
end

function OnEnter ()
	local in_level = IsScreenInStack ("GameBaronTumble");
	SetProperty ("Restart:visible", in_level);
	SetProperty ("Map:visible", in_level);
	SetProperty ("MainMenu:visible", not in_level);
	SetProperty ("ResetProgress:visible", not in_level);
	if not in_level then
		SetProperty ("Text:textbox.text", "");
	end
end

function OnClick (name)
	if name == "Resume" then
		PopScreen ();
	elseif name == "Restart" then
		RetryLevel ();
	elseif name == "Map" then
		LeaveLevel ();
	elseif name == "MainMenu" then
		-- Kept as the place to start from: the next start of the game shows the menu too.
		BeginTimelineEvent ("MainMenu", "FADE_BLACK", true);
	elseif name == "ResetProgress" then
		PopScreen ();
		PushScreen ("ResetProgress");
	end
end
