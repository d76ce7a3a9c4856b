-- A hard knock on steel: a few sparks where it was struck.

PartFXParm ("bitmap", "fxs/gfx/spark.png");
PartFXParm ("blend_mode", "ADDITIVE");
PartFXParm ("num_parts", 3);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 180);
PartFXParm ("speed", 40, 110);
PartFXParm ("mass", 1, 2);
PartFXParm ("age_to_die", 0.25, 0.5);
PartFXParm ("scale", 0.3, 0.6);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -360, 360);
PartFXParm ("color_r", 0.9, 1);
PartFXParm ("color_g", 0.85, 0.95);
PartFXParm ("color_b", 0.5, 0.7);
