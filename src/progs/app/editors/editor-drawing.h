// The drawing state every editor screen leaves behind it. Frame thread.
#pragma once

// Alpha 1, white, normal blending.
void ResetEditorDrawing();
