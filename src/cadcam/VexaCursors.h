// The pointers of the drawing's view commands, drawn into pixmaps: zoom in and zoom out (a
// magnifier with a plus or a minus) and the real-time pan (four arrows). GUI thread only.
#pragma once

#include <QCursor>

// Makes the three pointers once (QApplication must exist); later calls do nothing.
void RegisterVexaCursors();
// The pointer of a screen cursor number: 5 zoom in, 6 zoom out, 7 pan; others the arrow.
QCursor VexaCursor(int Shape);
