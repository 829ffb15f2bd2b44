/*
 * Shows the work coordinates, their origins and the rotation angles as clickable panels, and edits
 * them in place. The panels are numbered by tag, and that number alone decides a panel's group,
 * place, name and colour. Set holds the values and the tag being edited; the window passes clicks
 * and typed text to it and redraws from it through showPanels. At most one edit is meant to be
 * open, so opening another first commits the one before. A timer follows the absolute position,
 * and the values are applied only after the dialog was confirmed.
 */
#include "dialogs/CoorSetForm.h"

#include "machine/Global.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/LabelEx.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The edit of a value panel: keys through the number filter, Enter and leaving commit.
class TPanelEdit : public QLineEdit {
public:
    TPanelEdit(QWidget *parent, std::function<void(char key)> commit)
        : QLineEdit(parent), commit_(std::move(commit)) {}

protected:
    // Enter commits and goes no further, so neither the line edit nor the dialog acts on it.
    // Printable ASCII characters must pass the number filter; keys such as the arrows or Backspace
    // carry no such character and go straight to the line edit.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            commit_(KeyEnter);
            return;
        }
        const QString text = event->text();
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127) {
            char key = char(text[0].unicode());
            if (!FilterNumberKey(key, false))
                return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override {
        QLineEdit::focusOutEvent(event);
        // Hiding an edit that has the focus also sends a focus-out, but by then it is no longer
        // visible. The test keeps that from committing a second time.
        if (isVisible())
            commit_(KeyEnter);
    }

private:
    std::function<void(char)> commit_;
};

QString Q(const std::string &s) {
    return QString::fromStdString(s);
}

// Takes the colour as 0xRRGGBB. The padding to six digits is needed for a valid style: 0x00FFFF
// must become #00ffff, not #ffff.
void SetPanelColour(QLabel *panel, uint32_t rgb) {
    panel->setStyleSheet(
        QString("background-color: #%1; border: 1px solid gray;").arg(rgb, 6, 16, QChar('0')));
}

} // namespace

TValuePanel::TValuePanel(int tag, QWidget *parent) : QLabel(parent), Tag(tag) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMinimumSize(tag > 50 ? 80 : 100, 26);
}

void TValuePanel::mousePressEvent(QMouseEvent *event) {
    QLabel::mousePressEvent(event);
    if (OnClick)
        OnClick(Tag);
}

// The edit is a child laid over the whole panel, so it follows the panel's size. It is given to
// the panel after construction, hence the test.
void TValuePanel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    if (Edit)
        Edit->setGeometry(rect());
}

// Tags 1 to 25 and 26 to 50 share five colours, one for each row of five axes: tags 7 and 32 both
// give index 1. Tags from 51 index the angle colours directly, so tags beyond 55 would read past
// the table.
uint32_t TCoorSetWin::frameColour(int tag) {
    static const uint32_t frames[] = {0xFFFF84, 0xFF8CFF, 0xEBBBA9, 0x8EFFFF, 0x79FF79};
    // The third angle panel takes the system's inactive-caption colour of the classic scheme.
    static const uint32_t angles[] = {0xFFFF00, 0xFF8CFF, 0xDBCDBF, 0x00FFFF, 0x00FF00};
    if (tag > 50)
        return ColorToRgb(angles[tag - 51]);
    return ColorToRgb(frames[((tag - 1) % 25) / 5]);
}

TCoorSetWin::TCoorSetWin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("CoorSetWin");
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Work Coordinate Setting"));
    setModal(true);
    static const char *const axes[] = {"X", "Y", "U", "V", "Z"};

    auto *workGroup = new QGroupBox(QStringLiteral("Work Coordinate"), this);
    auto *originGroup =
        new QGroupBox(QStringLiteral("Work Coordinate Origin ( in absolute coordinate )"), this);
    RotateGroup = new QGroupBox(this);
    auto *workLayout = new QGridLayout(workGroup);
    auto *originLayout = new QGridLayout(originGroup);
    auto *rotateLayout = new QGridLayout(RotateGroup);
    for (int a = 0; a < 5; ++a) {
        workLayout->addWidget(new QLabel(QString::fromLatin1(axes[a]), workGroup), 0, a, Qt::AlignCenter);
        originLayout->addWidget(new QLabel(QString::fromLatin1(axes[a]), originGroup), 0, a, Qt::AlignCenter);
    }
    // Panels is indexed by the tag itself, from 1. Tags up to 25 go to the work group, up to 50 to
    // the origin group and the rest to the rotation group.
    for (int tag = 1; tag <= kCoorSetPanels; ++tag) {
        QWidget *owner = tag <= 25   ? workGroup
                         : tag <= 50 ? originGroup
                                     : static_cast<QWidget *>(RotateGroup);
        auto *panel = Panels[size_t(tag)] = new TValuePanel(tag, owner);
        // The tag is captured by value, because the loop variable is gone when the edit commits.
        panel->Edit = new TPanelEdit(panel, [this, tag](char key) { CommitCellEdit(key, tag); });
        panel->Edit->setMaxLength(tag > 50 ? 7 : 10);
        panel->Edit->hide();
        panel->OnClick = [this](int t) { StartCellEdit(t); };
        SetPanelColour(panel, frameColour(tag));
        if (tag <= 50) {
            // Five tags make a row, one for each axis. Tag 33 gives n = (32 % 25) / 5 + 1 = 2 and
            // a = 32 % 5 = 2, so it is UZeroPanel2 with the edit ZeroEditU2, in row 2 below the
            // axis names.
            const int n = ((tag - 1) % 25) / 5 + 1, a = (tag - 1) % 5;
            const QString name = QString("%1%2Panel%3").arg(axes[a]).arg(tag <= 25 ? "Coor" : "Zero").arg(n);
            panel->setObjectName(name);
            panel->Edit->setObjectName(tag <= 25 ? QString("Edit%1%2").arg(axes[a]).arg(n)
                                                 : QString("ZeroEdit%1%2").arg(axes[a]).arg(n));
            (tag <= 25 ? workLayout : originLayout)->addWidget(panel, n, a);
        } else {
            // Tag 53 gives n = 3: Angle3Panel, in the third row of the rotation group, which has
            // no heading row.
            const int n = tag - 50;
            panel->setObjectName(QString("Angle%1Panel").arg(n));
            panel->Edit->setObjectName(QString("Angle%1Edit").arg(n));
            rotateLayout->addWidget(new QLabel(QString("Work Coor %1").arg(n), RotateGroup), n - 1, 0);
            rotateLayout->addWidget(panel, n - 1, 1);
        }
    }

    auto *absGroup = new QGroupBox(QStringLiteral("Abs Coordinate"), this);
    auto *absLayout = new QGridLayout(absGroup);
    for (int a = 0; a < 5; ++a) {
        const QString name = QString("CoorSetWin%1Coor").arg(axes[a]);
        auto *label = AbsCoor[size_t(a)] = new TLabelEx(name, absGroup);
        label->setObjectName(name);
        label->SetIntegral(3);
        label->SetDecimal(5);
        label->setMinimumSize(150, 28);
        absLayout->addWidget(new QLabel(QString::fromLatin1(axes[a]), absGroup), a, 0);
        absLayout->addWidget(label, a, 1);
    }
    UPanel = new QLabel(QStringLiteral("  0.00000"), absGroup);
    VPanel = new QLabel(QStringLiteral("  0.00000"), absGroup);
    UPanel->setObjectName("UPanel");
    VPanel->setObjectName("VPanel");
    for (QLabel *mark : {UPanel, VPanel}) {
        mark->setStyleSheet("background-color: #ff0000; color: white;");
        mark->hide();
    }
    // Rows 2 and 3 are those of U and V in the axis order X, Y, U, V, Z, so the marks stand beside
    // their labels.
    absLayout->addWidget(UPanel, 2, 2);
    absLayout->addWidget(VPanel, 3, 2);

    BitBtn1 = new QPushButton(QStringLiteral("Confirm"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn3 = new QPushButton(QStringLiteral("UV Set Zero"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Undo"), this);
    const char *const names[] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"};
    QPushButton *buttons[] = {BitBtn1, BitBtn2, BitBtn3, BitBtn4};
    auto *buttonLayout = new QVBoxLayout;
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setObjectName(names[i]);
        // Without this Enter could press a button of the dialog, for instance Confirm, while the
        // operator is only entering values.
        buttons[i]->setAutoDefault(false);
        buttons[i]->setMinimumSize(120, 36);
        buttonLayout->addWidget(buttons[i]);
    }
    buttonLayout->addStretch(1);
    // Accepting only closes the dialog with its result; ShowCoorSetWin applies the values
    // afterwards.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        Set.UVSetZero();
        UPanel->setVisible(Set.UVMarksShown());
        VPanel->setVisible(Set.UVMarksShown());
    });
    // The panels must be redrawn after the undo, since they keep their own copy of the texts. The
    // U and V marks go in any case.
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        Set.Undo();
        showPanels();
        UPanel->hide();
        VPanel->hide();
    });

    auto *top = new QHBoxLayout;
    top->addWidget(absGroup);
    top->addWidget(RotateGroup);
    top->addLayout(buttonLayout);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(workGroup);
    layout->addWidget(originGroup);

    // FormCreate: the position shown, marks hidden, the off-rotate angle in the caption.
    Set.PollAbsPosition();
    // Shown whatever the poll returned, because Timer1Timer writes the labels only when a poll
    // returns true; otherwise they could stay unset until then.
    ShowAbsPosition(Set.AbsPosition());
    RotateGroup->setTitle(Q(Format("Rotae R_Off_Ang %.3f", GetOffRotateAngle())));
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

void TCoorSetWin::LoadCoorSetWin() {
    Set.Load();
    showPanels();
}

// To be called before exec(), as the constructor does not load the panels. While a cut is running
// the window still opens, but Confirm is disabled.
void TCoorSetWin::Prepare() {
    LoadCoorSetWin();
    BitBtn1->setEnabled(!IsCutRunning());
}

// Brings the panels in line with Set: texts, colours, and the edits of panels that are not being
// edited hidden. The panel being edited stays white and keeps its edit open. Call it after any
// change to the values or to the editing tag.
void TCoorSetWin::showPanels() {
    for (int tag = 1; tag <= kCoorSetPanels; ++tag) {
        TValuePanel *panel = Panels[size_t(tag)];
        panel->setText(Q(Set.PanelText(tag)));
        const bool editing = Set.EditingTag() == tag;
        SetPanelColour(panel, editing ? 0xFFFFFF : frameColour(tag));
        if (!editing && panel->Edit->isVisible())
            panel->Edit->hide();
    }
}

void TCoorSetWin::StartCellEdit(int tag) {
    TValuePanel *panel = Panels[size_t(tag)];
    // A panel whose edit is open already is left alone, so the text typed so far is not replaced.
    if (panel->Edit->isVisible())
        return;
    // A click does not move the focus: the open edit is left here, before the new one opens.
    if (Set.EditingTag() != 0)
        CommitCellEdit(KeyEnter, Set.EditingTag());
    // Set has to start the edit first, because EditText is read from it just below. The geometry
    // is set again before showing, so the edit covers the panel at its present size.
    Set.StartCellEdit(tag);
    SetPanelColour(panel, 0xFFFFFF);
    panel->Edit->setText(Q(Set.EditText));
    panel->Edit->setGeometry(panel->rect());
    panel->Edit->show();
    panel->Edit->setFocus();
}

void TCoorSetWin::CommitCellEdit(char key, int tag) {
    // The tag test drops a late commit from an edit that is no longer the current one, such as a
    // focus-out arriving after Enter has ended the edit.
    if (key != KeyEnter || Set.EditingTag() != tag)
        return;
    // The typed text must reach Set before its commit, which has only the key and the tag as
    // arguments. The redraw then shows the values as Set holds them.
    Set.EditText = Panels[size_t(tag)]->Edit->text().toStdString();
    Set.CommitCellEdit(key, tag);
    showPanels();
}

// The position is in micrometres and the labels show inches with five decimals: 25400 appears as
// 1.00000, padded to ten characters.
void TCoorSetWin::ShowAbsPosition(const TAxisCoor &pos) {
    for (int a = 0; a < 5; ++a)
        AbsCoor[size_t(a)]->SetCaption(Format("%10.5f", GetAxisValue(a, pos) / MicronsPerInch));
}

// Runs every 300 ms and leaves the labels untouched when the poll returns false.
void TCoorSetWin::Timer1Timer() {
    if (Set.PollAbsPosition())
        ShowAbsPosition(Set.AbsPosition());
}

// Without a parent the active window is taken, so that the dialog is modal over it. The form still
// exists when the values are applied, because they live in its Set; after a cancel nothing is
// applied and the result is false.
bool ShowCoorSetWin(QWidget *parent) {
    if (!parent)
        parent = QApplication::activeWindow();
    TCoorSetWin form(parent);
    form.Prepare();
    const bool confirmed = form.exec() == QDialog::Accepted;
    if (confirmed)
        form.Set.ApplyCoorSetWin();
    return confirmed;
}
