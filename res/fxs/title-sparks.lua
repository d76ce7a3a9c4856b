-- Sparks rising from below the title, drifting from side to side as they cool from white-hot
-- yellow to a dull orange. The title's emitter fires it every tenth of a second.

PartFXParm ("bitmap", "fxs/gfx/spark.png");
PartFXParm ("blend_mode", "ADDITIVE");
PartFXParm ("num_parts", 2);
PartFXParm ("area_box", 300, 8);
PartFXParm ("move_angle", -90);
PartFXParm ("move_angle_spread", 16);
PartFXParm ("speed", 50, 110);
PartFXParm ("dampening_factor", 0.8, 0.95);
PartFXParm ("age_to_die", 1.4, 2.4);
PartFXParm ("scale", 0.45, 0.9);
PartFXParm ("scale_graph", 0, 0.6);
PartFXParm ("scale_graph", 0.2, 1);
PartFXParm ("scale_graph", 1, 0.3);
PartFXParm ("alpha", 0.7, 1);
PartFXParm ("alpha_graph", 0, 0);
PartFXParm ("alpha_graph", 0.1, 1);
PartFXParm ("alpha_graph", 0.6, 0.8);
PartFXParm ("alpha_graph", 1, 0);
PartFXParm ("color_r", 1, 1);
PartFXParm ("color_g", 0.75, 0.95);
PartFXParm ("color_b", 0.35, 0.6);
PartFXParm ("color_graph", 0, 1, 1, 1);
PartFXParm ("color_graph", 1, 1, 0.55, 0.3);
PartFXParm ("pos_offset_func", "WavesConstantAmplitude");
PartFXParm ("pos_offset_func_amplitude", 6);
PartFXParm ("pos_offset_func_frequency", 2, 4);
PartFXParm ("angle_spread", 360);
