/*
 * One function-local static serves every caller by reference, constructed when first needed.
 */
#include "editors/editor-screens.h"

EditorScreens &GetEditorScreens() {
    static EditorScreens screens;
    return screens;
}
