-- A small bang: a flash of sparks, a puff of smoke and a few splinters thrown clear.

-- The flash.
PartFXParm ("bitmap", "fxs/gfx/spark.png");
PartFXParm ("blend_mode", "ADDITIVE");
PartFXParm ("num_parts", 8);
PartFXParm ("move_angle_spread", 360);
PartFXParm ("speed", 60, 160);
PartFXParm ("dampening_factor", 0.05, 0.2);
PartFXParm ("age_to_die", 0.25, 0.45);
PartFXParm ("scale", 0.6, 1.2);
PartFXParm ("color_g", 0.8, 1);
PartFXParm ("color_b", 0.4, 0.7);

-- The smoke, rising slowly as it spreads.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/puff.png");
PartFXParm ("num_parts", 5);
PartFXParm ("area_radius", 2, 8);
PartFXParm ("area_angle_spread", 360);
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("speed", 10, 30);
PartFXParm ("dampening_factor", 0.3, 0.5);
PartFXParm ("age_to_die", 0.6, 1.0);
PartFXParm ("scale", 0.3, 0.5);
PartFXParm ("scale_graph", 0, 0.6);
PartFXParm ("scale_graph", 1, 1.4);
PartFXParm ("alpha", 0.6, 0.8);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -90, 90);
PartFXParm ("color_r", 0.55, 0.7);
PartFXParm ("color_g", 0.52, 0.65);
PartFXParm ("color_b", 0.5, 0.6);

-- The splinters, falling as they spin.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/splinter.png");
PartFXParm ("num_parts", 4);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 140);
PartFXParm ("speed", 80, 180);
PartFXParm ("mass", 25, 40);
PartFXParm ("age_to_die", 0.6, 1.0);
PartFXParm ("scale", 0.4, 0.7);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.7, 1);
PartFXParm ("alpha_graph", 1, 0);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -720, 720);
