-- Every world file as a thumbnail, five to a row; the touch grid scrolls the rows by pages of
-- three. Positions are fractions of the screen, from its top left corner.

CreateComp ("TouchGrid", "TG_Previews");
SetProperty ("position", 0.03, 0.05);
SetProperty ("touchgrid.step_size_axis_x", 960);
SetProperty ("touchgrid.step_size_axis_y", 390);
SetProperty ("touchgrid.axis_x_enabled", 0);

-- The first cell's centre and the grid's scale.
CreateComp ("Marker", "Previews");
SetProperty ("parent", "TG_Previews");
SetProperty ("position", 0.12, 0.14);

CreateComp ("Button", "Play");
SetProperty ("button.text", "Play");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.4, 0.92);

CreateComp ("Button", "Swap");
SetProperty ("button.text", "Swap");
SetProperty ("scale", 0.7);
SetProperty ("position", 0.6, 0.92);
