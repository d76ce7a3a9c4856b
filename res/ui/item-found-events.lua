-- The map names the item; the wardrobe shows it from now on.
function OnScreenMessage (name, value)
	if name == "item_id" then
		local words = string.lower (string.gsub (value, "_", " "));
		SetProperty ("Text:textbox.text", "A new " .. words .. " for the Baron's wardrobe!");
	end
end

function OnClick (name)
	if name == "OK" then
		PopScreen ();
	end
end
