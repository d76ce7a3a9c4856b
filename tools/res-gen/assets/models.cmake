# The shipped models' textures: the crate's planked sides and iron ends (models/crate.xml).
kv_res_generate(models/crate-planks.png crate planks)
kv_res_generate(models/crate-iron.png crate iron)
