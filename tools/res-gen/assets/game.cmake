# The game's shared art and sounds, the title character's head and the wardrobe's items.

# Loaded once by the game into its asset list.
kv_res_generate(ui/gfx/panel-small.png panel 256 128 3a4a6a)
kv_res_generate(ui/gfx/button-medium-idle.png panel 256 72 b0582a)
kv_res_generate(game/trajectory-arrow.png game-art arrow)
kv_res_generate(game/trajectory-dot.png game-art dot)
kv_res_generate(actors/gfx/forcefield.png game-art bubble)
kv_res_generate(game/forcefield-edge.png game-art edge)
kv_res_generate(ui/gfx/tutorial-hand.png game-art hand)
kv_res_generate(fxs/ink-small.png game-art ink)
foreach(kills RANGE 2 6)
  kv_res_generate(game/${kills}x.png combo ${kills})
endforeach()
foreach(sound bumper-bounce pick-ammo combo pendulum extra-rock short-level-won)
  kv_res_generate(sfx/${sound}.wav sfx ${sound})
endforeach()
kv_res_generate(game/tongue.png game-art tongue)

# The head's parts, one set per size; the seasonal base is a file of both folders.
foreach(size small medium)
  foreach(part head-base head-base-pumpkin eyes-closed eyes-big eyes-star mouth-open mouth-happy
               mouth-sad mouth-angry mouth-rage mouth-waiting mouth-confused)
    kv_res_generate_data(head/${size}/${part}.png head ${part} ${size})
  endforeach()
endforeach()

# The items of items/items.xml, for the small and the medium head.
foreach(size small medium)
  foreach(item crown pumpkin-stem mustache halo)
    kv_res_generate_data(items/${size}/${item}.png item ${item} ${size})
  endforeach()
endforeach()
