# What a level shows and plays: the actors' bitmaps (the actor files under data/actors name them),
# the death ray's streak, the in-game music and the sounds of impacts and breakage.
foreach(actor ammo-rock ammo-rock-small ammo-rock-extra ammo-bowling-ball ammo-candy
              ammo-double-rock ammo-bomb ammo-diamond ammo-pause-button game-swing enemy-tank
              enemy-tank-boss
              enemy-copter enemy-copter-rotor enemy-human enemy-trooper bumper)
  kv_res_generate(actors/gfx/${actor}.png actor ${actor})
endforeach()
# The blocks, with their damage frames: the size of each actor file's rectangle.
foreach(block wood-plank:wood:180:16 wood-post:wood:16:90 wood-box:wood:60:60
              steel-beam:steel:180:16 steel-post:steel:16:90 steel-box:steel:48:48
              steel-rotor:steel:210:14 brick-wall:brick:120:30 brick-column:brick:30:90
              brick-block:brick:60:60 bomb-crate:bomb-crate:48:48)
  string(REPLACE ":" ";" block ${block})
  list(GET block 0 name)
  list(GET block 1 material)
  list(GET block 2 width)
  list(GET block 3 height)
  kv_res_generate(actors/gfx/${name}.bms block ${material} ${width} ${height})
endforeach()
# The ground of every terrain word in each of its shapes, drawn from the actor file's outline.
foreach(word green autumn marsh blue brass snow purple pink white)
  foreach(shape ground ledge hill slope pit)
    set(actor_file ${CMAKE_SOURCE_DIR}/res/data/actors/terrain-${word}-${shape}.xml)
    set(piece actors/gfx/terrain-${word}-${shape}.png)
    add_custom_command(
      OUTPUT ${out}/${piece}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/actors/gfx
      COMMAND res-gen terrain-piece ${out}/${piece} ${word} ${actor_file}
      DEPENDS res-gen ${actor_file}
      COMMENT "Generating ${piece}"
      VERBATIM)
    kv_res_gen_record(res ${piece} terrain-piece ${word} ${actor_file})
    list(APPEND generated ${out}/${piece})
  endforeach()
endforeach()
kv_res_generate(fxs/death-ray.png particle death-ray)
foreach(piece basic basic-piano boss halloween)
  kv_res_generate(music/in-game-${piece}.wav music ${piece})
endforeach()
foreach(sound hit-wood hit-stone hit-metal hit-brick break-wood break-steel break-brick
              enemy-destroyed)
  kv_res_generate(sfx/${sound}.wav impact ${sound})
endforeach()
