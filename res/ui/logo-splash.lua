-- The studio's name on black before the loading screen; the screen fades it in and out.

CreateComp ("Textbox", "Logo");
SetProperty ("textbox.font", "fonts/title.mft");
SetProperty ("textbox.text", "Korva Games");
SetProperty ("position", 0.5, 0.5);
