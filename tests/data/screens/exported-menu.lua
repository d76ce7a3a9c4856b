-- ui/exported.lua

UIEvents ("ui/shared-events.lua");

CreateComp ("Button", "Play");
SetProperty ("visible", 0);
SetProperty ("position", 0.5, 0.25);

CreateComp ("Textbox", "Caption");
SetProperty ("parent", "Play");
SetProperty ("align", "CENTER");

CreateComp ("Image", "Logo");


-- Screen Properties

SetActiveScreenProperty ("selector_on_enter", "Play");

