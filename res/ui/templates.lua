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
