-- A crate breaking: splinters thrown up and falling back, and a little dust.

PartFXParm ("bitmap", "fxs/gfx/splinter.png");
PartFXParm ("num_parts", 6);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 140);
PartFXParm ("speed", 80, 200);
PartFXParm ("mass", 1, 2);
PartFXParm ("age_to_die", 0.5, 0.9);
PartFXParm ("scale", 0.5, 1);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -360, 360);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.7, 1);
PartFXParm ("alpha_graph", 1, 0);

-- The dust.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/puff.png");
PartFXParm ("num_parts", 2);
PartFXParm ("area_radius", 2, 6);
PartFXParm ("area_angle_spread", 360);
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("speed", 5, 20);
PartFXParm ("age_to_die", 0.4, 0.7);
PartFXParm ("scale", 0.3, 0.5);
PartFXParm ("alpha", 0.4, 0.6);
