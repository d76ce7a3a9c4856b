# The level sets, the hall of diamonds, the talk screen and the postcard: diamonds and their
# slots, level buttons (one face per terrain of the hall), the selection frame, the secrets'
# coin, the crate with the frames of its breaking and those frames as the sequence the breaking
# is drawn from ("wood-2x2.bms", shipped so that the game never builds it), the postcard's
# picture and the crate's crunch.
foreach(kind diamond diamond-slot diamond-slot-locked button-level button-level-locked)
  kv_res_generate(ui/gfx/${kind}.png level-sets ${kind})
endforeach()
# The pulsing frame round the chosen level is the achievements screen's.
kv_res_generate(ui/gfx/level-selector.png front-end selector)
kv_res_generate(actors/gfx/collectible-coin.png level-sets coin)
kv_res_generate(data/ui/gfx/postcard.png level-sets postcard)
kv_res_generate(game-alerts/district-1.jpg level-sets alert)
foreach(terrain green:5a9a3a autumn:c0702a marsh:5a7a5a blue:3a6ab0 brass:b09a3a snow:c8d8e8
                purple:7a4a9a pink:d86fa0 white:e8e8e8)
  string(REPLACE ":" ";" pair ${terrain})
  list(GET pair 0 name)
  list(GET pair 1 colour)
  kv_res_generate(ui/gfx/button-level-${name}.png panel 80 80 ${colour})
endforeach()
foreach(frame RANGE 1 6)
  kv_res_generate(actors/gfx/wood-2x2-000${frame}.png wood-crate ${frame})
endforeach()
kv_res_generate(actors/gfx/wood-2x2.bms wood-crate)
kv_res_generate(sfx/dirt-destroyed-01.wav dirt-destroyed)
