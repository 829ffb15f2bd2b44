// TSetWorkAreaFrm: the work-area dialog. The soft limits of X and Y as a rectangle of the machine
// table, the region the machine may move in or, with "Disable In Area", one it must not enter;
// drawn to scale with the travel, the work zeros and the machine position, typed in inches or
// dragged. Kept in [Lock] of "JQVidu.ini" and sent with the other axes' limits as start-up sends
// them. Main thread only.
#pragma once

#include "machine/GlobalSettings.h"
#include "mainwindow/frame/InterfaceUnit.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QTimer;
class QToolButton;
class QPainter;
class TLabelEx;
class TWorkAreaPaintBox;
class THatchShape;

// The picture's scale: the travel on a grid of GridStep cells, the origin MarginX from the left and
// MarginY from the bottom of the paint box.
struct TWorkAreaScale {
    int32_t GridStep = 50000;
    int32_t MarginX = 50, MarginY = 50;
    int32_t TravelX = 0, TravelY = 0;
    int32_t CellsX = 1, CellsY = 1;
    int32_t PixelsX = 1, PixelsY = 1;
    int32_t Width = 0, Height = 0;

    // Cells and pixels per cell for a paint box of that size. A travel of 0 or less counts as one
    // cell, and a cell has at least one pixel. A cell may be taller than wide, never wider.
    void Init(int32_t travelX, int32_t travelY, int32_t width, int32_t height);
    void MachineToScreen(int32_t X, int32_t Y, int32_t &x, int32_t &y) const;
    void ScreenToMachine(int32_t x, int32_t y, int32_t &X, int32_t &Y) const;
};

// Inch text of an edit as micrometres: a corner lies within 0 .. AxisReachInches, beyond any travel.
TTypedNumber WorkAreaEditValue(const std::string &text, int32_t &um);
// The corners' range as the out-of-range warning says it.
std::string WorkAreaRangeText();

class TSetWorkAreaFrm : public QDialog {
public:
    // Pixels kept free between the Y labels and the axis: the corner marks and circles reach 7.
    static constexpr int YLabelGap = 9;

    explicit TSetWorkAreaFrm(QWidget *parent = nullptr);
    ~TSetWorkAreaFrm() override;

    // Scale, bitmap and the position read-outs (run at creation).
    void InitWorkAreaView();
    void LoadWorkArea(const std::string &appPath);
    // Writes the rectangle and mode to [Lock] and gives the limits to send: X and Y from the
    // rectangle, the other axes as start-up reads them. False when the file could not be written.
    bool SaveWorkArea(const std::string &appPath, TLockLimits &limits);
    // The corners at least MinAreaSize apart (the second corner is widened where they are not,
    // `widened` the first edit so changed) and every edit a number in range.
    bool ValidateWorkArea(QLineEdit **widened = nullptr);
    int32_t ClampToTravel(int32_t value, int32_t travel) const;
    void FillEmptyAreaEdits();
    void MachineToScreen(int32_t X, int32_t Y, int32_t &x, int32_t &y) const;
    void ScreenToMachine(int32_t x, int32_t y, int32_t &X, int32_t &Y) const;
    // Draws the picture into the bitmap and shows it.
    void RedrawWorkArea();

    // Handlers.
    void X3EditChange();
    void OptCheckBoxClick();
    void BtnMaxTravelClick();
    void BtnApplyClick();
    void SpeedButton1Click();
    void BtnCloseClick();
    void Timer1Timer();
    void WorkAreaPaintBoxMouseDown(int x, int y);
    void WorkAreaPaintBoxMouseMove(int x, int y);
    void WorkAreaPaintBoxMouseUp();

    const TWorkAreaScale &Scale() const { return scale_; }
    const QImage &Bitmap() const { return bitmap_; }
    // How often the picture was drawn.
    int RedrawCount() const { return redraws_; }

    // The program folder of the settings that Apply writes.
    std::string AppPath;
    // The warning box (tests record it).
    std::function<void(const std::string &text)> WarningBox;
    int Tag = 0; // 1 after Save

    TWorkAreaPaintBox *WorkAreaPaintBox = nullptr;
    QLineEdit *X3Edit = nullptr, *Y3Edit = nullptr, *X4Edit = nullptr, *Y4Edit = nullptr;
    QCheckBox *OptCheckBox = nullptr;
    QToolButton *BtnMaxTravel = nullptr, *BtnApply = nullptr, *SpeedButton1 = nullptr, *BtnClose = nullptr;
    TLabelEx *CurrXCoorLabel = nullptr, *CurrYCoorLabel = nullptr;
    THatchShape *Shape1 = nullptr;
    QTimer *Timer1 = nullptr;

private:
    // Apply's and Save's check: an edit that is no number or out of range, then a corner too close
    // to the other, is said and gets the focus. True when the area may be taken.
    bool acceptAreaEdits();
    // The four corners (x3, y3, x4, y4) from the edits; an edit that is no number keeps its last
    // valid value. False when one was no number.
    bool readCorners(std::array<int32_t, 4> &corners);
    void setEditValue(QLineEdit *edit, int32_t um);
    void DrawAxisLabels(QPainter &p);
    void DrawGridLines(QPainter &p);
    void DrawAreaRect(QPainter &p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool disabled);
    void DrawCornerMarks(QPainter &p, int32_t x3, int32_t y3, int32_t x4, int32_t y4, bool ticked);
    void DrawWorkOrigins(QPainter &p);
    void DrawCurrentPosition(QPainter &p);
    TAxisCoor machinePosition() const;

    int32_t MinAreaSize = 10000;
    TWorkAreaScale scale_;
    bool dragging_ = false;
    uint8_t draggedCorner_ = 3;
    QImage bitmap_;
    int32_t lastDrawnX_ = 999999, lastDrawnY_ = 999999;
    std::array<int32_t, 4> lastValid_{};
    bool redrawing_ = false;
    int redraws_ = 0;
};

// Opens the dialog on the saved area. True when it closed with Save after a change that Apply has
// not yet sent: the settings are then written and `limits` holds what to send.
bool ShowWorkAreaDialog(const std::string &appPath, TLockLimits &limits, QWidget *parent = nullptr);
