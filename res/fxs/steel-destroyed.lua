-- A steel block giving way: a burst of sparks, bent shards thrown aside and a little smoke.

PartFXParm ("bitmap", "fxs/gfx/spark.png");
PartFXParm ("blend_mode", "ADDITIVE");
PartFXParm ("num_parts", 10);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 220);
PartFXParm ("speed", 90, 220);
PartFXParm ("mass", 0.5, 1);
PartFXParm ("dampening_factor", 0.05, 0.15);
PartFXParm ("age_to_die", 0.2, 0.5);
PartFXParm ("scale", 0.4, 0.9);
PartFXParm ("color_b", 0.5, 0.8);

-- The shards, grey and heavy.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/splinter.png");
PartFXParm ("num_parts", 5);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 120);
PartFXParm ("speed", 60, 150);
PartFXParm ("mass", 2, 3);
PartFXParm ("age_to_die", 0.5, 0.9);
PartFXParm ("scale", 0.5, 0.9);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -540, 540);
PartFXParm ("color_r", 0.55, 0.65);
PartFXParm ("color_g", 0.6, 0.7);
PartFXParm ("color_b", 0.7, 0.8);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.8, 1);
PartFXParm ("alpha_graph", 1, 0);

-- The smoke.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/puff.png");
PartFXParm ("num_parts", 2);
PartFXParm ("area_radius", 2, 6);
PartFXParm ("area_angle_spread", 360);
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("speed", 5, 15);
PartFXParm ("age_to_die", 0.5, 0.8);
PartFXParm ("scale", 0.3, 0.5);
PartFXParm ("alpha", 0.3, 0.5);
