-- A blot of ink: a few small drops flung a little way out of one point, slowing and shrinking as
-- they land. The wardrobe traces its frame with these, so a blot stays a few pixels wide: the
-- frame is a line of ink around the chosen slot, not a mass over it.

PartFXParm ("bitmap", "fxs/gfx/ink-drop.png");
PartFXParm ("num_parts", 3);
PartFXParm ("move_angle_spread", 360);
PartFXParm ("speed", 4, 16);
PartFXParm ("dampening_factor", 0.01, 0.05);
PartFXParm ("age_to_die", 0.5, 0.9);
PartFXParm ("scale", 0.25, 0.5);
PartFXParm ("scale_graph", 0, 1);
PartFXParm ("scale_graph", 1, 0.5);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.6, 1);
PartFXParm ("alpha_graph", 1, 0);
-- Out from the middle of the blot.
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("area_radius", 1, 3);
PartFXParm ("area_angle_spread", 360);
