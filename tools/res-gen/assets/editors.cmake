# The developer editors' interface pieces (ui/labs/*.lua and the template EditorCheckbox).
foreach(piece button box check track fill knob field list slot selection)
  kv_res_generate(ui/labs/gfx/${piece}.png editor-art ${piece})
endforeach()
