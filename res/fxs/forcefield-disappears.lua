-- A forcefield going out: a ring of blue sparks that flies apart and fades.

PartFXParm ("bitmap", "fxs/gfx/spark.png");
PartFXParm ("blend_mode", "ADDITIVE");
PartFXParm ("num_parts", 18);
PartFXParm ("area_radius", 24, 30);
PartFXParm ("area_angle_spread", 360);
PartFXParm ("move_dir_from_offset", true);
PartFXParm ("speed", 40, 90);
PartFXParm ("dampening_factor", 0.2, 0.4);
PartFXParm ("age_to_die", 0.4, 0.8);
PartFXParm ("scale", 0.5, 0.9);
PartFXParm ("scale_graph", 0, 1);
PartFXParm ("scale_graph", 1, 0.4);
PartFXParm ("color_r", 0.35, 0.55);
PartFXParm ("color_g", 0.7, 0.9);
PartFXParm ("color_b", 1, 1);
