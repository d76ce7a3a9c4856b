/*
 * Maps a kind number to a freshly allocated component through one switch whose labels are the
 * classes' own TYPE constants, so a number and the class it builds stay tied together. The object
 * comes back as a bare pointer from new and belongs to the caller; UIExportReference, for one,
 * deletes it in its destructor. A number with no case falls through to the default, so an unknown
 * kind still yields a usable base object rather than null.
 */
#include "components/ui-comp-factory.h"

#include "components/ui-comp-aligner.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-emitter.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-marker.h"
#include "components/ui-comp-model.h"
#include "components/ui-comp-ninepatch.h"
#include "components/ui-comp-path.h"
#include "components/ui-comp-rectangle.h"
#include "components/ui-comp-ruler.h"
#include "components/ui-comp-scriptable.h"
#include "components/ui-comp-slider.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp-touchfield.h"
#include "components/ui-comp-touchgrid.h"
#include "components/ui-comp-warpgrid.h"

// A kind needs both its include above and a case here. Left out, it would be built as a plain
// UIComp, which UIExportReference::As would then cast to the derived class.
UIComp *CreateUICompOfType(int type) {
    switch (type) {
    case UICompAligner::TYPE:
        return new UICompAligner();
    case UICompButton::TYPE:
        return new UICompButton();
    case UICompCheckbox::TYPE:
        return new UICompCheckbox();
    case UICompEditbox::TYPE:
        return new UICompEditbox();
    case UICompEmitter::TYPE:
        return new UICompEmitter();
    case UICompImage::TYPE:
        return new UICompImage();
    case UICompListbox::TYPE:
        return new UICompListbox();
    case UICompMarker::TYPE:
        return new UICompMarker();
    case UICompModel::TYPE:
        return new UICompModel();
    case UICompNinePatch::TYPE:
        return new UICompNinePatch();
    case UICompPath::TYPE:
        return new UICompPath();
    case UICompRectangle::TYPE:
        return new UICompRectangle();
    case UICompRuler::TYPE:
        return new UICompRuler();
    case UICompScriptable::TYPE:
        return new UICompScriptable();
    case UICompSlider::TYPE:
        return new UICompSlider();
    case UICompTextbox::TYPE:
        return new UICompTextbox();
    case UICompTouchField::TYPE:
        return new UICompTouchField();
    case UICompTouchGrid::TYPE:
        return new UICompTouchGrid();
    case UICompWarpGrid::TYPE:
        return new UICompWarpGrid();
    default:
        return new UIComp();
    }
}
