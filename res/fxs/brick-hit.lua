-- A hard knock on brick: a few chips where it was struck.

PartFXParm ("bitmap", "fxs/gfx/splinter.png");
PartFXParm ("num_parts", 3);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 180);
PartFXParm ("speed", 40, 110);
PartFXParm ("mass", 1, 2);
PartFXParm ("age_to_die", 0.25, 0.5);
PartFXParm ("scale", 0.3, 0.6);
PartFXParm ("angle_spread", 360);
PartFXParm ("angle_rps", -360, 360);
PartFXParm ("color_r", 0.75, 0.85);
PartFXParm ("color_g", 0.35, 0.45);
PartFXParm ("color_b", 0.25, 0.35);
