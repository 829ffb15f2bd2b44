// The program entry: the machine objects, the single-instance guard, the main window and its
// message loop, and the release of everything in order.
#pragma once

class QApplication;

// Runs the program in the program folder (GetAppPath) until its window closes. A second instance
// ends at once with 0 and shows no window.
int RunProgram(QApplication &app);

// Sets the number format of the C library back to "C" after Qt took the environment's locale.
void RestoreNumericLocale();
