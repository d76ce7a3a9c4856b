-- A blot of ink: drops flung out of one point, slowing and shrinking as they land.

PartFXParm ("bitmap", "fxs/gfx/ink-drop.png");
PartFXParm ("num_parts", 10);
PartFXParm ("move_angle_spread", 360);
PartFXParm ("speed", 50, 170);
PartFXParm ("dampening_factor", 0.01, 0.05);
PartFXParm ("age_to_die", 0.5, 0.9);
PartFXParm ("scale", 0.4, 1);
PartFXParm ("scale_graph", 0, 1);
PartFXParm ("scale_graph", 1, 0.5);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.6, 1);
PartFXParm ("alpha_graph", 1, 0);
-- Out from the middle of the blot.
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("area_radius", 1, 3);
PartFXParm ("area_angle_spread", 360);
