# What a level shows and plays: the actors' bitmaps (the actor files under data/actors name them),
# the death ray's streak, the in-game music and the sounds of impacts and breakage.
foreach(actor ammo-rock ammo-rock-small ammo-rock-extra ammo-bowling-ball ammo-candy
              ammo-double-rock ammo-bomb ammo-diamond ammo-pause-button game-swing enemy-tank
              enemy-copter enemy-copter-rotor enemy-human wood-plank wood-post terrain-green-ground)
  kv_res_generate(actors/gfx/${actor}.png actor ${actor})
endforeach()
kv_res_generate(fxs/death-ray.png particle death-ray)
foreach(piece basic basic-piano boss halloween)
  kv_res_generate(music/in-game-${piece}.wav music ${piece})
endforeach()
foreach(sound hit-wood hit-stone hit-metal break-wood enemy-destroyed)
  kv_res_generate(sfx/${sound}.wav impact ${sound})
endforeach()
