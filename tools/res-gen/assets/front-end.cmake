# The front-end screens: the title's lettering (loading screen and main menu), the achievements
# screen's breathing frame, the slots of the achievements and wardrobe grids (a locked one for an
# item not found yet), and the gamepad's action button of the start prompt.
kv_res_generate(ui/art/logo.png front-end logo)
kv_res_generate(ui/gfx/selector-square.png front-end selector)
kv_res_generate(ui/gfx/slot.png panel 96 96 3a4a6a)
kv_res_generate(ui/gfx/slot-locked.png panel 96 96 23262e)
kv_res_generate(gamepad/button-action.png front-end button-action)
