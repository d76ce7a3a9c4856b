# The world map screen and the game's screens: the map's fog, avatar shadow, enemies, district
# fences and unknown locations, its sounds and music, and the small buttons of both screens.
foreach(picture avatar-shadow enemy-tank enemy-tank-halloween)
  kv_res_generate(world-map/map-${picture}.png map-art ${picture})
endforeach()
kv_res_generate(world-map/map-cell-darkener.png map-art darkener)
kv_res_generate(world-map/district-edge.png map-art district-edge)
kv_res_generate(world-map/district-edge-6.png map-art district-edge-6)
kv_res_generate(world-map/map-cell-unknown.png map-art cell-unknown)
foreach(sound move-start move-land attack)
  kv_res_generate(sfx/map-${sound}.wav map-sfx ${sound})
endforeach()
kv_res_generate(music/map.wav map-music)
kv_res_generate(ui/art/button-small.png panel 64 64 b0582a)
