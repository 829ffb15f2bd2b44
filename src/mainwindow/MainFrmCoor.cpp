// TMainFrm: the coordinate read-outs, the work frame in the title bar and the clock.
#include "mainwindow/MainFrm.h"

#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "mainwindow/CoorUnit.h"
#include "mainwindow/LabelEx.h"
#include "platform/SysUtils.h"

#include <QDateTime>
#include <QToolButton>

#include <cmath>

namespace {
// The value order X, Y, U, V, Z must match the order of the label arrays, with Z last. A null
// label is skipped.
void showAxes(const std::array<TLabelEx *, 5> &labels, const TAxisCoor &pos) {
    const int32_t values[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i])
            labels[i]->SetCaption(FormatCoor(values[i]));
}
} // namespace

// SystemTimerTimer calls this when the machine is not busy; while it is busy it calls
// ShowHomeCoordinates instead, which leaves the pendant out.
void TMainFrm::UpdateCoordinateDisplays(const TAxisCoor &pos) {
    ShowHomeCoordinates(pos);
    if (THandPanel *panel = MachineHandPanel())
        panel->SendPosition(pos, false);
}

void TMainFrm::ShowHomeCoordinates(const TAxisCoor &pos) {
    showAxes(MainWinCoorLabels, pos);
    // The tag holds the frame last set by ShowUserCoorFrame.
    showAxes(MainWinUserCoors, WorkPosition(pos, MainWinWorkCoorPanelTag));
}

void TMainFrm::RedrawCoordinateLabels() {
    for (const auto *labels : {&MainWinCoorLabels, &MainWinUserCoors})
        for (TLabelEx *label : *labels)
            if (label)
                label->RedrawAll();
}

void TMainFrm::ShowUserCoorFrame(int frame) {
    MainWinWorkCoorPanelTag = frame;
    CoorRotateBtn->setText(QStringLiteral("R%1").arg(frame));
    double angle = GetUserRotateAngle(frame);
    // A turn within 0.001 degrees of 0 or 360 counts as no rotation and hides the label.
    if (std::fabs(angle) < 0.001 || std::fabs(angle - 360.0) < 0.001) {
        ShowAngleLabel->setVisible(false);
    } else {
        // Large angles read as small negative turns: 350 shows as "-10.000", while 270 stays
        // "270.000".
        if (angle > 270.0)
            angle -= 360.0;
        ShowAngleLabel->setText(QString::fromStdString(Format("%.3f", angle)));
        ShowAngleLabel->setVisible(true);
    }
    // The button follows the frame's on/off state, not its angle.
    CoorRotateBtn->setChecked(GetUserRotateOn(frame));
}

void TMainFrm::ShowControllerModel(const char *model) {
    ControllerLabel->setText(QString::fromUtf8(model));
}

void TMainFrm::ShowClock() {
    TimePanel->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}
