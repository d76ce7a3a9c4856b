-- A brick block crumbling: chips of brick tumbling down and a cloud of red dust.

PartFXParm ("bitmap", "fxs/gfx/splinter.png");
PartFXParm ("num_parts", 8);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 160);
PartFXParm ("speed", 40, 140);
PartFXParm ("mass", 2, 3);
PartFXParm ("age_to_die", 0.5, 1.0);
PartFXParm ("scale", 0.5, 1.1);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -360, 360);
PartFXParm ("color_r", 0.75, 0.85);
PartFXParm ("color_g", 0.3, 0.4);
PartFXParm ("color_b", 0.2, 0.3);
PartFXParm ("alpha_graph", 0, 1);
PartFXParm ("alpha_graph", 0.7, 1);
PartFXParm ("alpha_graph", 1, 0);

-- The dust, hanging on after the chips have fallen.
PartFXAddNew ();
PartFXParm ("bitmap", "fxs/gfx/puff.png");
PartFXParm ("num_parts", 4);
PartFXParm ("area_radius", 2, 10);
PartFXParm ("area_angle_spread", 360);
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("speed", 5, 20);
PartFXParm ("dampening_factor", 0.3, 0.5);
PartFXParm ("age_to_die", 0.7, 1.2);
PartFXParm ("scale", 0.4, 0.7);
PartFXParm ("alpha", 0.4, 0.6);
PartFXParm ("color_r", 0.8, 0.9);
PartFXParm ("color_g", 0.55, 0.65);
PartFXParm ("color_b", 0.45, 0.55);
