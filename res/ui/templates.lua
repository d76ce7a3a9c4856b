-- The templates every component of the game starts from: its fonts, its button art and the
-- centred layout its screens use.

CreateComp ("Textbox", "DefaultTextbox");
SetProperty ("textbox.font", "fonts/text.mft");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("textbox.text_align", "HCENTER VCENTER");
SetProperty ("color", 1.0, 0.95, 0.85, 1.0);

CreateComp ("Button", "DefaultButton");
SetProperty ("button.bm_idle", "ui/art/button.png");
SetProperty ("button.font", "fonts/text.mft");
SetProperty ("align", "HCENTER VCENTER");
SetProperty ("button.text_align", "HCENTER VCENTER");
SetProperty ("button.text_color", 1.0, 0.95, 0.85, 1.0);
SetProperty ("button.scale_over", 1.06);
SetProperty ("button.scale_pressed", 0.96);

CreateComp ("Image", "DefaultImage");
SetProperty ("align", "HCENTER VCENTER");

-- The developer editors' check box: a small box with its mark and the name beside it. The
-- editors set the value themselves and show texts made at run time.
CreateComp ("Checkbox", "EditorCheckbox");
SetProperty ("checkbox.bm_idle", "ui/labs/gfx/box.png");
SetProperty ("checkbox.bm_marker", "ui/labs/gfx/check.png");
SetProperty ("checkbox.font", "fonts/text.mft");
SetProperty ("checkbox.text_color", 0.9, 0.92, 0.95, 1.0);
SetProperty ("align", "VCENTER");
SetProperty ("scale", 0.6);
SetProperty ("localize", 0);
