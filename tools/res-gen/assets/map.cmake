# The world maps. "map-1", the campaign: 10 x 5 cells of 76 pixels in five districts of 2 x 5
# (meadow, orchard, marsh, clockworks, storm peaks), its picture packed with the map's data.
# "map-2", the secret world played mirrored: 6 x 3 cells in two districts of 3 x 3.
kv_res_generate_data(map-1/map.png world-map 10 5 76 2 5 6fae4a c08a3a 4f8f80 a08a5a dfe6ee)
kv_res_generate_data(map-2/map.png world-map 6 3 76 3 3 8a6fae 6f8fbf)
