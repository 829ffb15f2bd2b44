// TMainFrm: the drawing option sub-page on its sheet; Apply and Cancel go back to the draw sheet and
// Apply starts its command through the drawing page's actions.
#include "mainwindow/MainFrm.h"

#include "cadcam/VexaUnit.h"
#include "mainwindow/DrawOptForm.h"

#include <QAction>
#include <QToolButton>

void TMainFrm::buildDrawOptPage() {
    DrawOptPage = new TDrawOptPage(VexaDrawOptTabSheet, *Vexa, VexaOptPageControl);
    DrawOptPage->ShowDrawPage = [this] {
        VexaDrawButton->setChecked(true);
        ShowVexaSubPage(1);
    };
    DrawOptPage->StartModeCommand = [this](int mode) {
        // By mode tag: centre line, line, arc, circle, rectangle, polygon, corner, array, special
        // point, rotate.
        static const char *const actions[] = {
            "actVexaDrawCenLine", "actVexaDrawLine",    "actVexaDrawArc",     "actVexaDrawCircle",
            "actVexaDrawRect",    "actVexaDrawPolygon", "actVexaCurveCorner", "actVexaCurveArray",
            "actVexaSPoint",      "actVexaCurveRotate",
        };
        if (mode < 0 || mode >= int(std::size(actions)))
            return;
        if (auto *action = findChild<QAction *>(QString::fromLatin1(actions[mode])))
            action->trigger();
    };
    VexaHooks.SyncDrawOptionPage = [this] { DrawOptPage->SyncDrawOptionPage(); };
}
