# The particle effects' bitmaps (res/fxs/*.lua name them), loose beside the effect files.
kv_res_generate(fxs/gfx/spark.png particle spark)
kv_res_generate(fxs/gfx/puff.png particle puff)
kv_res_generate(fxs/gfx/splinter.png particle splinter)
kv_res_generate(fxs/gfx/ink-drop.png particle ink-drop)
