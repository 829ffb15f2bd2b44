/*
 * Shows the machine's travel as a grid and lets the operator set a rectangle in it, by typing or
 * by dragging two corners, in which movement is enabled or disabled. The four edits hold the area:
 * dragging and "Max Travel" write their text, each text change redraws the bitmap, and drawing and
 * saving read the text back through readCorners. Positions are whole micrometres inside and inches
 * on the screen, with TWorkAreaScale turning them into pixels. LoadWorkArea must follow
 * construction to fill the edits. Apply saves and sends at once, while Save only marks the dialog
 * so that ShowWorkAreaDialog stores the limits after it closes.
 */
#include "mainwindow/setup/SetWorkArea.h"

#include "cadcam/InputBox.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

// The paint box only shows the dialog's bitmap and hands the mouse to the dialog.
class TWorkAreaPaintBox : public QWidget {
public:
    TWorkAreaPaintBox(TSetWorkAreaFrm &frm, QWidget *parent) : QWidget(parent), frm_(frm) {
        setObjectName("WorkAreaPaintBox");
        setFixedSize(578, 656);
        // Qt does not clear the background with this attribute, so paintEvent must cover every
        // pixel. It does, because InitWorkAreaView makes the bitmap exactly as large as this
        // widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawImage(0, 0, frm_.Bitmap());
    }
    void mousePressEvent(QMouseEvent *e) override {
        frm_.WorkAreaPaintBoxMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
    }
    // Mouse tracking is left off, so moves arrive only while a button is held down.
    void mouseMoveEvent(QMouseEvent *e) override {
        frm_.WorkAreaPaintBoxMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent *) override { frm_.WorkAreaPaintBoxMouseUp(); }

private:
    TSetWorkAreaFrm &frm_;
};

// The legend's hatched square.
class THatchShape : public QWidget {
public:
    explicit THatchShape(QWidget *parent) : QWidget(parent) { setObjectName("Shape1"); }
    void SetColor(uint32_t color) {
        color_ = color;
        update();
    }
    uint32_t Color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QPen(VclColor(color_), 1));
        p.setBrush(QBrush(VclColor(color_), Qt::BDiagPattern));
        // The outline falls one pixel beyond the rectangle at the right and bottom, so the
        // rectangle is made smaller by one to keep those edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    uint32_t color_ = 0x00FF00;
};

namespace {

// Colours are in blue-green-red order with red in the low byte: 0x0080FF is full red and half
// green, which gives orange. VclColor turns them into Qt colours.
constexpr uint32_t clLime = 0x00FF00;
constexpr uint32_t clRedV = 0x0000FF;
constexpr uint32_t clYellowV = 0x00FFFF;
constexpr uint32_t clOrange = 0x0080FF;
constexpr uint32_t clAqua = 0xFFFF00;
constexpr uint32_t clFuchsia = 0xFF00FF;
constexpr uint32_t clInactiveCaption = 0xD1B499;
const uint32_t OriginColors[5] = {clAqua, clFuchsia, clInactiveCaption, clYellowV, clLime};
const char *const AreaDataError = "Work area data error!";

// Five decimals keep a whole micrometre through the edit and back: 10000 gives "   0.39370", which
// reads as 9999.98 and rounds to 10000 again. With fewer decimals a value could shift each time it
// is shown and read.
std::string inchText(int32_t um) {
    return Format("%10.5f", um / 25400.0);
}

std::string iniName(const std::string &appPath) {
    return appPath + "JQVidu.ini";
}

QFont sized(int pointSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

QLabel *textLabel(QWidget *parent, const QString &text, uint32_t color = 0x000000, bool bold = false) {
    auto *label = new QLabel(text, parent);
    label->setFont(sized(10, bold));
    SetTextColor(label, color);
    return label;
}

QFrame *square(QWidget *parent, uint32_t color) {
    auto *shape = new QFrame(parent);
    shape->setFixedSize(16, 16);
    SetWidgetColor(shape, color);
    return shape;
}

} // namespace

// ---- Scale -----------------------------------------------------------------------------------------

void TWorkAreaScale::Init(int32_t travelX, int32_t travelY, int32_t width, int32_t height) {
    TravelX = travelX;
    TravelY = travelY;
    Width = width;
    Height = height;
    const auto cells = [this](int32_t travel) {
        if (travel <= 0)
            return 1;
        return travel / GridStep + (travel % GridStep != 0 ? 1 : 0);
    };
    CellsX = cells(travelX);
    CellsY = cells(travelY);
    PixelsX = std::max(1, (width - 2 * MarginX) / CellsX);
    PixelsY = std::max(1, (height - 2 * MarginY) / CellsY);
    // Only X is narrowed to match Y. When the Y cells are the larger ones they stay so, and the
    // two axes then have different scales.
    if (PixelsY < PixelsX)
        PixelsX = PixelsY;
}

// Whole cells are multiplied as integers and only the rest is rounded, so a multiple of GridStep
// lands exactly on its grid line. With 40 pixels a cell, 2.5 steps give 80 + 20 = 100 pixels from
// the margin. Screen y grows downwards, so Y is subtracted from the bottom margin.
void TWorkAreaScale::MachineToScreen(int32_t X, int32_t Y, int32_t &x, int32_t &y) const {
    const double g = GridStep;
    const int64_t sx = int64_t(X / GridStep) * PixelsX + Round((X % GridStep) / g * PixelsX) + MarginX;
    const int64_t sy =
        int64_t(Height) - MarginY - int64_t(Y / GridStep) * PixelsY - Round((Y % GridStep) / g * PixelsY);
    // A position far outside the travel is limited to the int32_t range instead of wrapping round
    // to the other side of the picture.
    x = int32_t(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX));
    y = int32_t(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX));
}

// The reverse way: 100 pixels from the margin at 40 a cell are two cells and 20/40 of the next, so
// 2.5 steps. Points in the margins give values outside the travel, which the caller has to clamp.
void TWorkAreaScale::ScreenToMachine(int32_t x, int32_t y, int32_t &X, int32_t &Y) const {
    const int32_t dx = x - MarginX, dy = Height - MarginY - y;
    const double g = GridStep;
    const auto back = [g](int32_t d, int32_t pixels) {
        const double v = double(d % pixels) / pixels * g + double(d / pixels) * g;
        return int32_t(std::clamp<int64_t>(Round(v), INT32_MIN, INT32_MAX));
    };
    X = back(dx, PixelsX);
    Y = back(dy, PixelsY);
}

// The number is taken in inches, and um is set only when the result is Ok. Callers that use it
// after another result see their own starting value.
TTypedNumber WorkAreaEditValue(const std::string &text, int32_t &um) {
    double inch = 0;
    const TTypedNumber check = CheckTypedNumber(text, 0, AxisReachInches, inch);
    if (check == TTypedNumber::Ok)
        um = int32_t(Round(inch * 25400.0));
    return check;
}

std::string WorkAreaRangeText() {
    return RangeText(0, AxisReachInches, 5);
}

// ---- The dialog ------------------------------------------------------------------------------------

TSetWorkAreaFrm::TSetWorkAreaFrm(QWidget *parent) : QDialog(parent) {
    setObjectName("SetWorkAreaFrm");
    setWindowTitle(QStringLiteral("Work Area Setting"));
    setFixedSize(841, 658);
    WarningBox = [this](const std::string &text) {
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
    };

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *workAreaPanel = MakeNamed<QFrame>("WorkAreaPanel", this);
    workAreaPanel->setFixedWidth(580);
    SetWidgetColor(workAreaPanel, 0x000000);
    auto *panelLayout = new QVBoxLayout(workAreaPanel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    WorkAreaPaintBox = new TWorkAreaPaintBox(*this, workAreaPanel);
    panelLayout->addWidget(WorkAreaPaintBox);
    outer->addWidget(workAreaPanel);

    auto *side = new QVBoxLayout;
    side->setContentsMargins(6, 8, 6, 8);
    side->setSpacing(8);
    outer->addLayout(side, 1);

    // Panel6: the machine position and the colours of the two kinds of region.
    auto *panel6 = MakeNamed<QFrame>("Panel6", this);
    panel6->setFrameShape(QFrame::StyledPanel);
    auto *grid6 = new QGridLayout(panel6);
    grid6->setContentsMargins(6, 4, 6, 4);
    auto *currPos = square(panel6, clOrange);
    currPos->setObjectName("CurrPos");
    grid6->addWidget(currPos, 0, 0);
    grid6->addWidget(textLabel(panel6, QStringLiteral("Position")), 0, 1, 1, 3);
    CurrXCoorLabel = new TLabelEx(QStringLiteral("CurrXCoorLabel"), panel6);
    CurrYCoorLabel = new TLabelEx(QStringLiteral("CurrYCoorLabel"), panel6);
    const char *axes[2] = {"X", "Y"};
    TLabelEx *coor[2] = {CurrXCoorLabel, CurrYCoorLabel};
    for (int i = 0; i < 2; ++i) {
        coor[i]->setFont(sized(12, true));
        coor[i]->SetIntegral(4);
        coor[i]->SetDecimal(5); // the "%10.5f" text whole
        coor[i]->setMinimumSize(136, 24);
        grid6->addWidget(textLabel(panel6, QString::fromLatin1(axes[i]), clRedV, true), i + 1, 0);
        grid6->addWidget(coor[i], i + 1, 1, 1, 2);
        grid6->addWidget(textLabel(panel6, QStringLiteral("(in)")), i + 1, 3);
    }
    grid6->addWidget(square(panel6, clLime), 3, 0);
    grid6->addWidget(textLabel(panel6, QStringLiteral("Enable")), 3, 1);
    grid6->addWidget(square(panel6, clRedV), 3, 2);
    grid6->addWidget(textLabel(panel6, QStringLiteral("Disable")), 3, 3);
    side->addWidget(panel6);

    // Panel2: the corners, "Max Travel", the mode and its legend.
    auto *panel2 = MakeNamed<QFrame>("Panel2", this);
    panel2->setFrameShape(QFrame::StyledPanel);
    auto *grid2 = new QGridLayout(panel2);
    grid2->setContentsMargins(6, 4, 6, 4);
    struct TEdit {
        const char *name, *caption;
        QLineEdit **field;
    };
    // The order X3, Y3, X4, Y4 is also that of the corner arrays in readCorners and its callers.
    // The field pointers let one loop fill the four members.
    const TEdit edits[4] = {{"X3Edit", "X3", &X3Edit},
                            {"Y3Edit", "Y3", &Y3Edit},
                            {"X4Edit", "X4", &X4Edit},
                            {"Y4Edit", "Y4", &Y4Edit}};
    for (int i = 0; i < 4; ++i) {
        auto *edit = MakeNamed<QLineEdit>(edits[i].name, panel2);
        edit->setMaxLength(10);
        edit->setFont(sized(11));
        edit->setMinimumWidth(100);
        *edits[i].field = edit;
        grid2->addWidget(textLabel(panel2, QString::fromLatin1(edits[i].caption), 0x000000, true), i, 0);
        grid2->addWidget(edit, i, 1);
        grid2->addWidget(textLabel(panel2, QStringLiteral("(in)")), i, 2);
        TKeyFilter::Install(edit, TKeyFilter::PositiveNumber);
        // All four edits share this handler, and it also runs when the program sets a text.
        // Dragging, loading and "Max Travel" therefore redraw the picture without asking for it.
        connect(edit, &QLineEdit::textChanged, this, [this] { X3EditChange(); });
    }
    BtnMaxTravel = MakeNamed<QToolButton>("BtnMaxTravel", panel2);
    BtnMaxTravel->setText(QStringLiteral("Max Travel"));
    BtnMaxTravel->setMinimumSize(110, 32);
    grid2->addWidget(BtnMaxTravel, 4, 0, 1, 3, Qt::AlignLeft);
    OptCheckBox = MakeNamed<QCheckBox>("OptCheckBox", panel2);
    OptCheckBox->setText(QStringLiteral("Disable In Area"));
    OptCheckBox->setFont(sized(10));
    grid2->addWidget(OptCheckBox, 5, 0, 1, 3);
    auto *panel4 = MakeNamed<QFrame>("Panel4", panel2);
    SetWidgetColor(panel4, 0x000000);
    panel4->setFixedHeight(80);
    auto *legend = new QGridLayout(panel4);
    legend->setContentsMargins(6, 4, 6, 4);
    Shape1 = new THatchShape(panel4);
    Shape1->setFixedSize(70, 40);
    auto *upper = textLabel(panel4, QStringLiteral("(X4,Y4)"), 0xFFFFFF);
    auto *lower = textLabel(panel4, QStringLiteral("(X3,Y3)   "), 0xFFFFFF);
    // The legend shows which corner is which: X4,Y4 is the upper right one and X3,Y3 the lower
    // left one.
    legend->addWidget(upper, 0, 2, Qt::AlignLeft | Qt::AlignBottom);
    legend->addWidget(Shape1, 1, 1);
    legend->addWidget(lower, 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid2->addWidget(panel4, 6, 0, 1, 3);
    side->addWidget(panel2);

    // Panel5: the colours of the work zeros.
    auto *panel5 = MakeNamed<QFrame>("Panel5", this);
    panel5->setFrameShape(QFrame::StyledPanel);
    auto *column5 = new QVBoxLayout(panel5);
    column5->setContentsMargins(6, 4, 6, 4);
    auto *label17 = textLabel(panel5, QStringLiteral("Work Origion"));
    label17->setObjectName("Label17");
    column5->addWidget(label17);
    auto *row5 = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        row5->addWidget(square(panel5, OriginColors[i]));
        row5->addWidget(textLabel(panel5, QString::number(i + 1)));
    }
    row5->addStretch(1);
    column5->addLayout(row5);
    side->addWidget(panel5);
    side->addStretch(1);

    auto *buttons = new QHBoxLayout;
    BtnApply = MakeNamed<QToolButton>("BtnApply", this);
    BtnApply->setText(QStringLiteral("Apply"));
    SpeedButton1 = MakeNamed<QToolButton>("SpeedButton1", this);
    SpeedButton1->setText(QStringLiteral("Save"));
    BtnClose = MakeNamed<QToolButton>("BtnClose", this);
    BtnClose->setText(QStringLiteral("Close"));
    for (QToolButton *b : {BtnApply, SpeedButton1, BtnClose}) {
        b->setMinimumSize(76, 40);
        b->setFont(sized(10, true));
        buttons->addWidget(b);
    }
    side->addLayout(buttons);

    connect(BtnMaxTravel, &QToolButton::clicked, this, [this] { BtnMaxTravelClick(); });
    // Connected to clicked, which setChecked does not emit; LoadWorkArea therefore calls the
    // handler itself after setting the box.
    connect(OptCheckBox, &QCheckBox::clicked, this, [this] { OptCheckBoxClick(); });
    connect(BtnApply, &QToolButton::clicked, this, [this] { BtnApplyClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BtnClose, &QToolButton::clicked, this, [this] { BtnCloseClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();

    // Comes last because it needs the position labels and the fixed size of the paint box. The
    // timer started above cannot fire before an event loop runs.
    InitWorkAreaView();
}

TSetWorkAreaFrm::~TSetWorkAreaFrm() = default;

// Without a driver the position is zero on all axes, so the dialog still works and shows the
// machine at the origin.
TAxisCoor TSetWorkAreaFrm::machinePosition() const {
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    return pos;
}

void TSetWorkAreaFrm::InitWorkAreaView() {
    // A starting value that differs from a usual position, so the timer redraws even if nothing
    // has been drawn yet.
    lastDrawnX_ = lastDrawnY_ = 999999;
    // The smallest side of the area, 10000 micrometres or 10 mm. Typing, through ValidateWorkArea,
    // and dragging both keep to it.
    MinAreaSize = 10000;
    dragging_ = false;
    TAxisCoor travel{};
    GetTravelFor(travel);
    const TAxisCoor pos = machinePosition();
    CurrXCoorLabel->SetCaption(inchText(pos.X));
    CurrYCoorLabel->SetCaption(inchText(pos.Y));
    scale_.Init(travel.X, travel.Y, WorkAreaPaintBox->width(), WorkAreaPaintBox->height());
    bitmap_ = QImage(WorkAreaPaintBox->size(), QImage::Format_RGB32);
    bitmap_.fill(Qt::black);
}

// The inner max keeps the upper bound from falling below zero, which std::clamp does not allow.
// With a travel of 300000, -10000 becomes 0 and 310000 becomes 300000.
int32_t TSetWorkAreaFrm::ClampToTravel(int32_t value, int32_t travel) const {
    return std::clamp(value, 0, std::max(0, travel));
}

void TSetWorkAreaFrm::setEditValue(QLineEdit *edit, int32_t um) {
    edit->setText(QString::fromStdString(inchText(um)));
}

// Uses the travel that InitWorkAreaView put into the scale. Limits that SaveWorkArea stored 10 mm
// outside the travel come back clamped to its edge, so the operator sees 0 or the full travel.
// Setting the texts leaves Apply enabled.
void TSetWorkAreaFrm::LoadWorkArea(const std::string &appPath) {
    AppPath = appPath;
    const TLockLimits limits = ReadLockLimits(TIniFile(iniName(appPath)));
    OptCheckBox->setChecked(limits.Mode != 0);
    OptCheckBoxClick();
    setEditValue(X3Edit, ClampToTravel(limits.Back.X, scale_.TravelX));
    setEditValue(Y3Edit, ClampToTravel(limits.Back.Y, scale_.TravelY));
    setEditValue(X4Edit, ClampToTravel(limits.Forward.X, scale_.TravelX));
    setEditValue(Y4Edit, ClampToTravel(limits.Forward.Y, scale_.TravelY));
}

// Fills all four corners even when it returns false: an edit that cannot be read gives its last
// readable value. The picture thus keeps its shape while a number is half typed, and only the
// callers that accept input need the result.
bool TSetWorkAreaFrm::readCorners(std::array<int32_t, 4> &corners) {
    QLineEdit *const edits[4] = {X3Edit, Y3Edit, X4Edit, Y4Edit};
    bool ok = true;
    for (size_t i = 0; i < 4; ++i) {
        int32_t um = 0;
        if (WorkAreaEditValue(edits[i]->text().toStdString(), um) == TTypedNumber::Ok)
            lastValid_[i] = um;
        else
            ok = false;
        corners[i] = lastValid_[i];
    }
    return ok;
}

// Widens an area that is too small by moving corner 4 and still returns false, so the operator
// sees the new value before accepting it. With X3 at 50000 and X4 at 55000, X4 becomes 60000 and a
// second try passes. Crossed corners give a negative difference and are handled alike.
bool TSetWorkAreaFrm::ValidateWorkArea(QLineEdit **widened) {
    std::array<int32_t, 4> c{};
    if (!readCorners(c))
        return false;
    QLineEdit *first = nullptr;
    // The difference is taken in 64 bits so that two far apart values cannot overflow.
    if (int64_t(c[2]) - c[0] < MinAreaSize) {
        setEditValue(X4Edit, c[0] + MinAreaSize);
        first = X4Edit;
    }
    if (int64_t(c[3]) - c[1] < MinAreaSize) {
        setEditValue(Y4Edit, c[1] + MinAreaSize);
        first = first ? first : Y4Edit;
    }
    // Names the X edit when both directions were widened, and null when none was. If an edit
    // cannot be read the function has already returned and this stays unset.
    if (widened)
        *widened = first;
    return first == nullptr;
}

bool TSetWorkAreaFrm::acceptAreaEdits() {
    // After the box the focus goes to the edit to correct.
    const auto refuse = [this](QLineEdit *edit, const std::string &message) {
        WarningBox(message);
        edit->setFocus();
        return false;
    };
    // Each edit is checked for itself first, so that the message and the focus belong to the first
    // wrong one. ValidateWorkArea could only say that some edit was bad.
    for (QLineEdit *edit : {X3Edit, Y3Edit, X4Edit, Y4Edit}) {
        const std::string typed = edit->text().trimmed().toStdString();
        int32_t um = 0;
        switch (WorkAreaEditValue(typed, um)) {
        case TTypedNumber::NoNumber:
            return refuse(edit, AreaDataError);
        case TTypedNumber::OutOfRange:
            return refuse(edit, OutOfRangeText(typed, WorkAreaRangeText()));
        case TTypedNumber::Ok:
            break;
        }
    }
    QLineEdit *widened = nullptr;
    // The refusal runs only when validation fails, and it names the edit whose value was just
    // changed.
    return ValidateWorkArea(&widened) || refuse(widened ? widened : X4Edit, AreaDataError);
}

// Expects edits that acceptAreaEdits has passed, since an unreadable one would silently be stored
// with its last valid value. The limits are filled in even when the file cannot be written; the
// result tells only whether it was.
bool TSetWorkAreaFrm::SaveWorkArea(const std::string &appPath, TLockLimits &limits) {
    FillEmptyAreaEdits();
    std::array<int32_t, 4> c{};
    readCorners(c);
    int32_t x3 = c[0], y3 = c[1], x4 = c[2], y4 = c[3];
    // A side on the edge of the travel is stored 10 mm beyond it. With a travel of 500000, an area
    // from 0 to 500000 is saved as -10000 to 510000, while a side at 499999 is saved as it is.
    if (x3 <= 0)
        x3 = -10000;
    if (y3 <= 0)
        y3 = -10000;
    if (x4 >= scale_.TravelX)
        x4 = scale_.TravelX + 10000;
    if (y4 >= scale_.TravelY)
        y4 = scale_.TravelY + 10000;
    const int mode = OptCheckBox->isChecked() ? 1 : 0;
    TIniFile ini(iniName(appPath));
    ini.WriteInteger("Lock", "XBack", x3);
    ini.WriteInteger("Lock", "XFor", x4);
    ini.WriteInteger("Lock", "YBack", y3);
    ini.WriteInteger("Lock", "YFor", y4);
    ini.WriteInteger("Lock", "Mode", mode);
    const bool written = ini.UpdateFile();
    // The other axes as start-up sends them.
    limits = ReadLockLimits(ini);
    // X, Y and the mode are set again from the values computed above, so they do not depend on how
    // the reader returns them.
    limits.Forward.X = x4;
    limits.Forward.Y = y4;
    limits.Back.X = x3;
    limits.Back.Y = y3;
    limits.Mode = uint8_t(mode);
    return written;
}

// Setting the text fires textChanged, so this also enters X3EditChange, which enables Apply.
void TSetWorkAreaFrm::FillEmptyAreaEdits() {
    for (QLineEdit *edit : {X3Edit, Y3Edit, X4Edit, Y4Edit})
        if (edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("   0.0000"));
}

void TSetWorkAreaFrm::MachineToScreen(int32_t X, int32_t Y, int32_t &x, int32_t &y) const {
    scale_.MachineToScreen(X, Y, x, y);
}

void TSetWorkAreaFrm::ScreenToMachine(int32_t x, int32_t y, int32_t &X, int32_t &Y) const {
    scale_.ScreenToMachine(x, y, X, Y);
}

void TSetWorkAreaFrm::RedrawWorkArea() {
    // Filling an empty edit changes it, which asks for this drawing again: that one is this one.
    if (redrawing_)
        return;
    // Must stay set until the end, since filling the edits below calls back into this method.
    redrawing_ = true;
    ++redraws_;
    bitmap_.fill(Qt::black);
    FillEmptyAreaEdits();
    {
        QPainter p(&bitmap_);
        DrawAxisLabels(p);
        DrawGridLines(p);
        // The travel gets the opposite colour of the area: with the box ticked the area is red
        // inside a green travel, otherwise green inside a red one. Later drawings lie over earlier
        // ones, so the machine position stays on top.
        DrawAreaRect(p, 0, 0, scale_.TravelX, scale_.TravelY, !OptCheckBox->isChecked());
        std::array<int32_t, 4> c{};
        readCorners(c);
        DrawAreaRect(p, c[0], c[1], c[2], c[3], OptCheckBox->isChecked());
        DrawCornerMarks(p, c[0], c[1], c[2], c[3], OptCheckBox->isChecked());
        DrawWorkOrigins(p);
        DrawCurrentPosition(p);
    }
    // Placed after the block so that the painter has finished with the bitmap before the widget
    // shows it.
    WorkAreaPaintBox->update();
    redrawing_ = false;
}

void TSetWorkAreaFrm::DrawAxisLabels(QPainter &p) {
    const TWorkAreaScale &s = scale_;
    const int W = s.Width, H = s.Height;
    p.setFont(sized(11));
    p.setPen(VclColor(clYellowV));
    // Text positions are the top left of the text, as the labels are placed.
    const auto text = [&p](int x, int y, const QString &t) {
        // drawText places the baseline at the point given, so the ascent is added to make y the
        // top of the text.
        p.drawText(QPoint(x, y + p.fontMetrics().ascent()), t);
    };
    for (int i = 0; i <= s.CellsX; ++i)
        text(s.MarginX + i * s.PixelsX - 18, H - s.MarginY + (i % 2 == 0 ? 10 : 25),
             QString::fromStdString(Format("%.5f", double(i) * s.GridStep / 25400)));
    // The Y labels end short of the axis, where the corner marks and the zeros' circles sit, and
    // shrink until the widest fits in the margin: at full size they would run under the marks.
    QStringList yLabels;
    for (int i = 0; i <= s.CellsY; ++i)
        yLabels << QString::fromStdString(Format("%.5f", double(i) * s.GridStep / 25400));
    const int yLabelRight = s.MarginX - YLabelGap;
    // The last label stands for the largest number and is measured for all. If it is too wide at
    // 11 points the font goes to 10 and is measured again, down to 6 at the least; a label still
    // too wide then starts at the left edge.
    for (int size = 11; size > 6; --size) {
        const QFontMetrics fm(sized(size));
        if (fm.horizontalAdvance(yLabels.back()) < yLabelRight)
            break;
        p.setFont(sized(size - 1));
    }
    for (int i = 0; i <= s.CellsY; ++i)
        text(std::max(0, yLabelRight - p.fontMetrics().horizontalAdvance(yLabels[i])),
             H - s.MarginY - i * s.PixelsY - 7, yLabels[i]);
    p.setPen(VclColor(clLime));
    p.setFont(sized(14));
    text(s.MarginX - 20, s.MarginY - 45, QStringLiteral("Y"));
    text(W - s.MarginX + 30, H - s.MarginY + 10, QStringLiteral("X"));
    p.setFont(sized(10));
    text(s.MarginX - 25, s.MarginY - 25, QStringLiteral("(in)"));
    text(W - s.MarginX + 25, H - s.MarginY + 30, QStringLiteral("(in)"));
}

void TSetWorkAreaFrm::DrawGridLines(QPainter &p) {
    const TWorkAreaScale &s = scale_;
    const int W = s.Width, H = s.Height;
    p.setPen(QPen(VclColor(clYellowV), 1, Qt::DotLine));
    for (int i = 0; i <= s.CellsX; ++i) {
        const int x = s.MarginX + i * s.PixelsX;
        // The lines run 45 pixels past the margin, as far as the arrow tips of the axes, whether
        // or not the last cell reaches that margin.
        p.drawLine(x, H - s.MarginY, x, s.MarginY - 45);
    }
    for (int i = 0; i <= s.CellsY; ++i) {
        const int y = H - s.MarginY - i * s.PixelsY;
        p.drawLine(s.MarginX, y, W - s.MarginX + 45, y);
    }
    // The axes are drawn after the dotted lines because they cover the first of them in each
    // direction. Each arrow head is two strokes going back 5 pixels from the tip.
    p.setPen(QPen(VclColor(clLime), 1, Qt::SolidLine));
    p.drawLine(s.MarginX, H - s.MarginY, s.MarginX, s.MarginY - 45);
    p.drawLine(s.MarginX, s.MarginY - 45, s.MarginX - 5, s.MarginY - 40);
    p.drawLine(s.MarginX, s.MarginY - 45, s.MarginX + 5, s.MarginY - 40);
    p.drawLine(s.MarginX, H - s.MarginY, W - s.MarginX + 45, H - s.MarginY);
    p.drawLine(W - s.MarginX + 45, H - s.MarginY, W - s.MarginX + 40, H - s.MarginY - 5);
    p.drawLine(W - s.MarginX + 45, H - s.MarginY, W - s.MarginX + 40, H - s.MarginY + 5);
}

void TSetWorkAreaFrm::DrawAreaRect(QPainter &p, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   bool disabled) {
    // Clamped for the drawing only; the edits keep what was typed, and the corner marks are drawn
    // at the unclamped place.
    x1 = ClampToTravel(x1, scale_.TravelX);
    x2 = ClampToTravel(x2, scale_.TravelX);
    y1 = ClampToTravel(y1, scale_.TravelY);
    y2 = ClampToTravel(y2, scale_.TravelY);
    int32_t sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
    MachineToScreen(x1, y1, sx1, sy1);
    MachineToScreen(x2, y2, sx2, sy2);
    const QColor color = VclColor(disabled ? clRedV : clLime);
    // Sorted because the smaller machine Y has the larger screen y, and because typed corners may
    // be crossed.
    const QRect r(QPoint(std::min(sx1, sx2), std::min(sy1, sy2)),
                  QPoint(std::max(sx1, sx2), std::max(sy1, sy2)));
    p.setPen(QPen(color, 1, Qt::SolidLine));
    p.setBrush(QBrush(color, Qt::BDiagPattern));
    p.drawRect(r);
    p.setBrush(Qt::NoBrush);
}

void TSetWorkAreaFrm::DrawCornerMarks(QPainter &p, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                                      bool ticked) {
    const QColor color = VclColor(ticked ? clRedV : clLime);
    for (const auto &[X, Y] : {std::pair{x3, y3}, std::pair{x4, y4}}) {
        int32_t x = 0, y = 0;
        MachineToScreen(X, Y, x, y);
        // The mark reaches 4 pixels from the corner, and the mouse handler takes a press within
        // the same distance. Change both together, or the mark and the place to grab it no longer
        // agree.
        p.fillRect(x - 4, y - 4, 8, 8, color);
    }
}

void TSetWorkAreaFrm::DrawWorkOrigins(QPainter &p) {
    p.setPen(Qt::NoPen);
    // Frames count from 1 but the colours from 0. An origin outside the travel is not clamped, so
    // it may fall in the margin or off the bitmap, where the painter cuts it off.
    for (int frame = 1; frame <= 5; ++frame) {
        TAxisCoor origin{};
        GetUserCoorOrigin(frame, origin);
        int32_t x = 0, y = 0;
        MachineToScreen(origin.X, origin.Y, x, y);
        p.setBrush(VclColor(OriginColors[frame - 1]));
        p.drawEllipse(QPoint(x, y), 7, 7);
    }
    p.setBrush(Qt::NoBrush);
}

void TSetWorkAreaFrm::DrawCurrentPosition(QPainter &p) {
    const TAxisCoor pos = machinePosition();
    int32_t x = 0, y = 0;
    MachineToScreen(pos.X, pos.Y, x, y);
    p.setPen(Qt::NoPen);
    p.setBrush(VclColor(clOrange));
    p.drawEllipse(QPoint(x, y), 7, 7);
    p.setBrush(Qt::NoBrush);
    // Remembers what the picture shows, so that Timer1Timer can leave it alone while the machine
    // stands still.
    lastDrawnX_ = pos.X;
    lastDrawnY_ = pos.Y;
}

// ---- Handlers ------------------------------------------------------------------------------------

void TSetWorkAreaFrm::X3EditChange() {
    RedrawWorkArea();
    BtnApply->setEnabled(true);
}

void TSetWorkAreaFrm::OptCheckBoxClick() {
    Shape1->SetColor(OptCheckBox->isChecked() ? clRedV : clLime);
    RedrawWorkArea();
    BtnApply->setEnabled(true);
}

// Each text that changes redraws the picture and enables Apply. Values on the edges of the travel
// are moved outwards when they are saved.
void TSetWorkAreaFrm::BtnMaxTravelClick() {
    setEditValue(X3Edit, 0);
    setEditValue(Y3Edit, 0);
    setEditValue(X4Edit, scale_.TravelX);
    setEditValue(Y4Edit, scale_.TravelY);
}

void TSetWorkAreaFrm::BtnApplyClick() {
    if (!acceptAreaEdits())
        return;
    // Disabled once the input is accepted, and enabled again by the next edit. ShowWorkAreaDialog
    // reads this state to see whether anything was changed after the last Apply.
    BtnApply->setEnabled(false);
    TLockLimits limits;
    // The card takes the area even so; the operator must know it is gone at the next start.
    if (!SaveWorkArea(AppPath, limits))
        WarningBox(CannotWriteFileText(iniName(AppPath)));
    SendLockLimits(limits);
}

void TSetWorkAreaFrm::SpeedButton1Click() {
    if (!acceptAreaEdits())
        return;
    // Nothing is saved here: the tag tells ShowWorkAreaDialog to do it once the dialog has closed.
    // A refused input leaves the dialog open and the tag unchanged.
    Tag = 1;
    done(1);
}

void TSetWorkAreaFrm::BtnCloseClick() {
    done(2);
}

// Runs every 300 ms. The labels are set each time, but the whole bitmap is drawn again only when X
// or Y has moved.
void TSetWorkAreaFrm::Timer1Timer() {
    const TAxisCoor pos = machinePosition();
    CurrXCoorLabel->SetCaption(inchText(pos.X));
    CurrYCoorLabel->SetCaption(inchText(pos.Y));
    if (pos.X != lastDrawnX_ || pos.Y != lastDrawnY_)
        RedrawWorkArea();
}

// Starts a drag when the press is within 4 pixels of a corner in both directions. If both corners
// are that close, corner 3 wins. A press elsewhere changes nothing.
void TSetWorkAreaFrm::WorkAreaPaintBoxMouseDown(int x, int y) {
    std::array<int32_t, 4> c{};
    readCorners(c);
    int32_t x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    MachineToScreen(c[0], c[1], x3, y3);
    MachineToScreen(c[2], c[3], x4, y4);
    const auto near = [x, y](int32_t cx, int32_t cy) {
        return std::abs(x - cx) <= 4 && std::abs(y - cy) <= 4;
    };
    if (near(x3, y3)) {
        dragging_ = true;
        draggedCorner_ = 3;
    } else if (near(x4, y4)) {
        dragging_ = true;
        draggedCorner_ = 4;
    }
}

void TSetWorkAreaFrm::WorkAreaPaintBoxMouseMove(int x, int y) {
    if (!dragging_)
        return;
    int32_t mx = 0, my = 0;
    ScreenToMachine(x, y, mx, my);
    // Keeps the dragged corner in the travel even when the mouse leaves the grid.
    mx = ClampToTravel(mx, scale_.TravelX);
    my = ClampToTravel(my, scale_.TravelY);
    std::array<int32_t, 4> c{};
    readCorners(c);
    if (draggedCorner_ == 3) {
        // A move that would make either side 10 mm or less is dropped whole, so the corner stops
        // in both directions. With X4 at 100000, corner 3 may go to 89999 but not to 90000.
        if (int64_t(c[2]) - mx > MinAreaSize && int64_t(c[3]) - my > MinAreaSize) {
            setEditValue(X3Edit, mx);
            setEditValue(Y3Edit, my);
        }
    } else if (int64_t(mx) - c[0] > MinAreaSize && int64_t(my) - c[1] > MinAreaSize) {
        setEditValue(X4Edit, mx);
        setEditValue(Y4Edit, my);
    }
    RedrawWorkArea();
}

void TSetWorkAreaFrm::WorkAreaPaintBoxMouseUp() {
    dragging_ = false;
}

// True means new limits are in the caller's variable, even if the file could not be written;
// sending them is left to the caller. On false the variable is untouched.
bool ShowWorkAreaDialog(const std::string &appPath, TLockLimits &limits, QWidget *parent) {
    TSetWorkAreaFrm dialog(parent);
    dialog.LoadWorkArea(appPath);
    dialog.exec();
    // Save right after Apply, with no edit between, also returns false: Apply has already stored
    // and sent the same area.
    if (dialog.Tag != 1 || !dialog.BtnApply->isEnabled())
        return false;
    if (!dialog.SaveWorkArea(appPath, limits))
        dialog.WarningBox(CannotWriteFileText(iniName(appPath)));
    return true;
}
