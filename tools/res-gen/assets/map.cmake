# The world maps. "map-1", the campaign: 10 x 5 cells of 76 pixels in five districts of 2 x 5
# (meadow, orchard, marsh, clockworks, storm peaks), its picture packed with the map's data.
kv_res_generate_data(map-1/map.png world-map 10 5 76 2 5 6fae4a c08a3a 4f8f80 a08a5a dfe6ee)
