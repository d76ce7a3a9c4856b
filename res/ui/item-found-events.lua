-- The map names the item; the wardrobe shows it from now on.
LuaInclude ("ui/dialog-events.lua");

function OnScreenMessage (name, value)
	if name == "item_id" then
		local words = Localize (string.lower (string.gsub (value, "_", " ")));
		SetProperty ("Text:textbox.text",
			string.format (Localize ("A new %s for the Baron's wardrobe!"), words));
	end
end
