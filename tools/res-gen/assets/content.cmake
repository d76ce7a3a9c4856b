# The demo content's generated files: the developer console's font and mark, and each terrain's
# level backgrounds (the full picture behind a level, the small one in the previews).

# "core/console.mft": the overlays, the touch field's debug marks and the value picker write in it.
add_custom_command(
  OUTPUT ${font_sources}/console.png ${font_sources}/console.mft.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${font_sources} ${out}/core
  COMMAND res-gen font ${font_sources} console 2
  DEPENDS res-gen
  COMMENT "Drawing the source of font console"
  VERBATIM)
kv_res_gen_record(fonts console font 2)
kv_bake_font(${out}/core/console.mft ${font_sources}/console.mft.xml
             DEPENDS ${font_sources}/console.png)
list(APPEND generated ${out}/core/console.mft)

# "core/icon-not-localized.png": the developer overlay's mark on a text that is not translated.
kv_res_generate(core/icon-not-localized.png core-icon not-localized)

# The map's terrains, the level sets' purple and pink and the level editor's white sheet.
foreach(terrain green autumn marsh blue brass snow purple pink white)
  kv_res_generate_data(terrains/${terrain}/background.jpg terrain-background ${terrain} 1024 768)
  kv_res_generate_data(terrains/${terrain}/background-small.jpg terrain-background ${terrain} 256 144)
endforeach()
