-- The world map screen. "MapView" spans the screen and is the camera's reference box; the map's
-- anchor "MapCenter" lies in its middle, and "MapCells" is the area of the cells, which the map
-- sizes to its grid. The map's picture is centred on the anchor and the cells on their area, so
-- both lie in the middle of the screen. The map is drawn in the place of "MapDrawing", under the
-- buttons. Positions are fractions of the screen from its top left corner; a child's position is
-- a fraction of its parent's size from the parent's own position.

CreateComp ("Image", "Backdrop");
SetProperty ("image.bitmap", "ui/art/backdrop-menu.png");
SetProperty ("position", 0.5, 0.5);

CreateComp ("Marker", "MapView");
SetProperty ("position", 0.5, 0.5);
SetProperty ("marker.area_width", 1024);
SetProperty ("marker.area_height", 768);

CreateComp ("Marker", "MapCenter");
SetProperty ("parent", "MapView");
SetProperty ("position", 0, 0);

CreateComp ("Marker", "MapCells");
SetProperty ("position", 0.5, 0.5);
SetProperty ("marker.area_width", 760);
SetProperty ("marker.area_height", 380);

CreateComp ("Marker", "MapDrawing");
SetProperty ("position", 0.5, 0.5);
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Menu");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("button.text", "=");
SetProperty ("position", 0.05, 0.07);

CreateComp ("Button", "Wardrobe");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("position", 0.95, 0.07);
SetProperty ("visible", 0);

CreateComp ("Button", "ToggleEditMode");
SetProperty ("button.bm_idle", "ui/art/button-small.png");
SetProperty ("button.text", "E");
SetProperty ("position", 0.05, 0.93);
SetProperty ("required_features", "DEVELOPER_MODE");
