# The front-end screens: the title's lettering (loading screen and main menu), the achievements
# screen's breathing frame, the slots of the achievements and wardrobe grids (a locked one for an
# item not found yet), the gamepad's action button of the start prompt, and the talk screen's
# speech bubble and text field with its cursor.
kv_res_generate(ui/art/logo.png front-end logo)
kv_res_generate(ui/gfx/selector-square.png front-end selector)
kv_res_generate(ui/gfx/slot.png panel 96 96 3a4a6a)
kv_res_generate(ui/gfx/slot-locked.png panel 96 96 23262e)
kv_res_generate(gamepad/button-action.png front-end button-action)
kv_res_generate(ui/gfx/speech-bubble.png panel 300 150 2c3a58)
kv_res_generate(ui/gfx/edit-field.png panel 440 44 1c2232)
kv_res_generate(ui/gfx/edit-cursor.png bar 3 28 f0e8d8)
