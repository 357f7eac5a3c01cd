// The configuration dialog of the Windows screen saver: the dialog procedure and the class
// registration that the host calls, and the about area's pieces they are built from.
#pragma once

#include <windows.h>

#include <scrnsave.h>

namespace poromeki {

// Runs the dialog modally (as a wide dialog: its texts are the template's own on every code page)
// and returns its result, or -1 when it cannot be made. Where the user reads Japanese, the
// template is 2003 (DLG_SCRNSAVECONFIGURE) of the module; elsewhere an English copy of it with the
// system's dialog font (the module's own template again should the copy fail).
INT_PTR RunConfigureDialog(HINSTANCE instance, HWND owner);

// The dialog's own steps, each on the dialog window.
void FillSettingsControls(HWND dialog);
void ReadSettingsControls(HWND dialog);
void SetDialogCursor();
void PaintAboutArea(HWND dialog);
void ShowAboutText(HWND dialog, int controlId, UINT stringId, bool asLink);
BOOL HandleLinkClick(HWND dialog, WPARAM wParam, LPARAM lParam);

}  // namespace poromeki

// ScreenSaverConfigureDialog and RegisterDialogClasses are declared by <scrnsave.h>, with
// hMainInstance, the module handle the host supplies.
