-- What a screen shown over another puts first: a dark veil over the whole screen beneath, so that
-- nothing of it shows through the panel or beside it at full strength.

function DimBeneath ()
	CreateComp ("Rectangle", "Dim");
	SetProperty ("rectangle.rect_width", 2048);
	SetProperty ("rectangle.rect_height", 1536);
	SetProperty ("align", "HCENTER VCENTER");
	SetProperty ("position", 0.5, 0.5);
	SetProperty ("color", 0.0, 0.0, 0.0, 0.55);
	SetProperty ("interactive", 0);
end
