// TMainFrm: the drawing option sub-page on its sheet; Apply and Cancel go back to the draw sheet and
// Apply starts its command through the drawing page's actions.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/VexaUnit.h"
#include "mainwindow/vexa/DrawOptForm.h"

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
        QToolButton *const buttons[] = {
            BtnVexaDrawCenterLine, BtnVexaDrawLine,    BtnVexaDrawArc,     BtnVexaDrawCircle,
            BtnVexaDrawRect,       BtnVexaDrawPolygon, BtnVexaCurveCorner, BtnVexaCurveArray,
            BtnVexaSPoint,         BtnVexaCurveRotate,
        };
        static_assert(std::size(actions) == std::size(buttons));
        if (mode < 0 || mode >= int(std::size(actions)))
            return;
        if (auto *action = findChild<QAction *>(QString::fromLatin1(actions[mode])))
            action->trigger();
        // The pressed tool button shows the running command: its tool bar comes up, scrolled to it.
        QToolButton *button = buttons[mode];
        for (int kind = 0; kind < 3; ++kind) {
            if (button->parentWidget() != VexaToolPageControl->Sheet(kind))
                continue;
            if (VexaToolPageControl->ActivePage() != button->parentWidget())
                SelectVexaToolBar(kind);
            if (button->isHidden())
                VexaTBRButtonClick();
        }
    };
    VexaHooks.SyncDrawOptionPage = [this] { DrawOptPage->SyncDrawOptionPage(); };
}
