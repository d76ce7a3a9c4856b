// Stands in for the virtual buttons: records their calls; no button is ever pressed.
#include "framework-stubs.h"
#include "managers/virtual-buttons.h"

VirtualButtons g_VirtualButtons;

void VirtualButtons::Reset() { FrameworkStubs::Record("VirtualButtons::Reset"); }

bool VirtualButtons::OnEvent(const KvEvent *event) {
    FrameworkStubs::Record("VirtualButtons::OnEvent", {event ? (double)event->type : 0.0});
    return false;
}
