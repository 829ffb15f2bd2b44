// The work-area dialog on the simulated card: the scale, loading and saving the [Lock] keys, the
// validation, the limits the card receives, dragging the corners and the position timer.
#include "mainwindow/MainFrmFixture.h"

#include "machine/DeviceLink.h"
#include "machine/GlobalSettings.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/setup/SetWorkArea.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <cerrno>

namespace {

class SetWorkAreaTest : public MainFrmTest {
protected:
    void StartArea(const std::string &extra = "[Travel]\nXFor=400000\nYFor=300000\n") {
        WriteIni(true, extra);
        Start();
        WatchUnexpectedQuestions(unexpected);
    }
    void TearDown() override {
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        MainFrmTest::TearDown();
    }
    std::unique_ptr<TSetWorkAreaFrm> Dialog() {
        auto dialog = std::make_unique<TSetWorkAreaFrm>();
        dialog->WarningBox = [this](const std::string &text) { warnings.push_back(text); };
        dialog->LoadWorkArea(folder.Path());
        return dialog;
    }
    static std::string Text(const QLineEdit *edit) { return edit->text().toStdString(); }
    TAxisCoor Sent(uint32_t code) const {
        const std::vector<uint8_t> bytes = Card()->LastInput(code);
        EXPECT_EQ(bytes.size(), size_t(AxisCoorBytes));
        return bytes.size() == size_t(AxisCoorBytes) ? AxisCoorFromBytes(bytes.data()) : TAxisCoor{};
    }
    // Runs the work-area action; `act` drives the modal dialog once it is up.
    void RunAction(const std::function<void(TSetWorkAreaFrm &)> &act) {
        auto *timer = Answerer();
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            auto *dialog = dynamic_cast<TSetWorkAreaFrm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        });
        timer->start();
        frm->actSetWorkAreaExecute();
    }

    std::vector<std::string> unexpected;
};

TEST_F(SetWorkAreaTest, ScaleMakesCellsTallerThanWideAndCopesWithAnyTravel) {
    const struct {
        int32_t travelX, travelY;
        int32_t cellsX, cellsY, pixelsX, pixelsY;
    } cases[] = {
        {400000, 300000, 8, 6, 59, 92},
        {250000, 320000, 5, 7, 79, 79},       // Y smaller: X takes it
        {400001, 300000, 9, 6, 53, 92},       // a remainder is one more cell
        {0, 0, 1, 1, 478, 556},               // no travel: one cell
        {40000000, 40000000, 800, 800, 1, 1}, // 40 m: at least one pixel
    };
    for (const auto &c : cases) {
        TWorkAreaScale s;
        s.Init(c.travelX, c.travelY, 578, 656);
        EXPECT_EQ(s.CellsX, c.cellsX) << c.travelX;
        EXPECT_EQ(s.CellsY, c.cellsY) << c.travelY;
        EXPECT_EQ(s.PixelsX, c.pixelsX) << c.travelX;
        EXPECT_EQ(s.PixelsY, c.pixelsY) << c.travelY;
    }
    TWorkAreaScale s;
    s.Init(400000, 300000, 578, 656);
    int32_t x = 0, y = 0;
    s.MachineToScreen(0, 0, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(50, 606));
    s.MachineToScreen(125000, 75000, x, y); // 2.5 and 1.5 cells
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(50 + 2 * 59 + 30, 606 - 92 - 46));
    // Back to the machine within one pixel's worth.
    int32_t X = 0, Y = 0;
    s.ScreenToMachine(x, y, X, Y);
    EXPECT_NEAR(X, 125000, 50000 / 59);
    EXPECT_NEAR(Y, 75000, 50000 / 92);
}

TEST_F(SetWorkAreaTest, EditValuesAreInchNumbersOnly) {
    int32_t um = 0;
    EXPECT_EQ(WorkAreaEditValue("   1.00000", um), TTypedNumber::Ok);
    EXPECT_EQ(um, 25400);
    EXPECT_EQ(WorkAreaEditValue("1.2.3", um), TTypedNumber::NoNumber);
    EXPECT_EQ(WorkAreaEditValue("", um), TTypedNumber::NoNumber);
    EXPECT_EQ(WorkAreaEditValue("99999999", um), TTypedNumber::OutOfRange);
    EXPECT_EQ(um, 25400);
}

// Each corner edit fed a value in range, each bound, values beyond any travel and text that is no
// number; Apply then says what is wrong, puts the focus on that edit and keeps its text, and writes
// only a sound area. Travel 15.74803 x 11.81102 in; the other corners at 1, 1 and 5, 5.
TEST_F(SetWorkAreaTest, ApplySaysTheEditInErrorAndKeepsItsText) {
    StartArea();
    const std::string range = "(0.00000 .. 393.70079)";
    struct TCase {
        int edit; // X3, Y3, X4, Y4
        const char *typed;
        const char *warning; // nullptr: taken
        int focused;         // the edit with the focus after the warning
        const char *shown;   // the edit's text afterwards
        const char *key;     // the [Lock] key of the edit and what Apply wrote there
        const char *stored;
    };
    const std::string out1 = "'393.7008' is out of range " + range,
                      out2 = "'9999999999' is out of range " + range;
    const TCase cases[] = {
        {0, "2", nullptr, -1, "2", "XBack", "50800"},
        {0, "0", nullptr, -1, "0", "XBack", "-10000"}, // the low bound: beyond the travel's end
        {3, "11", nullptr, -1, "11", "YFor", "279400"},
        {2, "393.70079", nullptr, -1, "393.70079", "XFor", "410000"}, // the high bound
        {2, "393.7008", out1.c_str(), 2, "393.7008", "XFor", nullptr},
        {2, "9999999999", out2.c_str(), 2, "9999999999", "XFor", nullptr},
        {1, "9999999999", out2.c_str(), 1, "9999999999", "YBack", nullptr},
        {1, "1.2.3", "Work area data error!", 1, "1.2.3", "YBack", nullptr},
        {3, "5..", "Work area data error!", 3, "5..", "YFor", nullptr},
        // A corner that fails its check: widened, said, focused.
        {2, "1.2", "Work area data error!", 2, "   1.39370", "XFor", nullptr},
        {3, "1", "Work area data error!", 3, "   1.39370", "YFor", nullptr},
        {0, "393.70079", "Work area data error!", 2, "393.70079", "XBack", nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in edit " + std::to_string(c.edit));
        auto dialog = Dialog();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QLineEdit *const edits[4] = {dialog->X3Edit, dialog->Y3Edit, dialog->X4Edit, dialog->Y4Edit};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(i < 2 ? "1" : "5");
        edits[c.edit]->setText(c.typed);
        edits[c.edit == 0 ? 3 : 0]->setFocus(); // elsewhere than the edit in error
        const std::string before = Key("Lock", c.key);
        warnings.clear();
        QTest::mouseClick(dialog->BtnApply, Qt::LeftButton);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_EQ(Text(edits[c.edit]), c.shown);
        EXPECT_EQ(Key("Lock", c.key), c.stored ? std::string(c.stored) : before);
        if (c.warning) {
            EXPECT_EQ(dialog->focusWidget(), edits[c.focused]);
            EXPECT_TRUE(dialog->BtnApply->isEnabled());
        } else {
            EXPECT_FALSE(dialog->BtnApply->isEnabled());
        }
        // Save refuses the same way and the dialog stays open.
        if (c.warning && c.focused == c.edit && c.shown == std::string(c.typed)) {
            QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);
            EXPECT_EQ(warnings.size(), 2u);
            EXPECT_EQ(warnings.back(), c.warning);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->Tag, 0);
        }
    }
}

TEST_F(SetWorkAreaTest, FreshSettingsShowTheTravelAndSaveWritesBeyondItAndSendsTheOtherAxesAsStartUp) {
    StartArea("[Travel]\nXFor=400000\nYFor=300000\n[Lock]\nZBack=150000\n");
    {
        auto dialog = Dialog();
        EXPECT_EQ(Text(dialog->X3Edit), "   0.00000");
        EXPECT_EQ(Text(dialog->Y3Edit), "   0.00000");
        EXPECT_EQ(Text(dialog->X4Edit), "  15.74803");
        EXPECT_EQ(Text(dialog->Y4Edit), "  11.81102");
        EXPECT_FALSE(dialog->OptCheckBox->isChecked());
        EXPECT_EQ(dialog->Scale().CellsX, 8);
        EXPECT_EQ(dialog->Scale().PixelsY, 92);
        // Everything fits beside the picture.
        EXPECT_LE(dialog->minimumSizeHint().width(), 841);
        EXPECT_LE(dialog->minimumSizeHint().height(), 658);
    }
    RunAction([](TSetWorkAreaFrm &d) { QTest::mouseClick(d.SpeedButton1, Qt::LeftButton); });
    EXPECT_EQ(Key("Lock", "XBack"), "-10000");
    EXPECT_EQ(Key("Lock", "YBack"), "-10000");
    EXPECT_EQ(Key("Lock", "XFor"), "410000");
    EXPECT_EQ(Key("Lock", "YFor"), "310000");
    EXPECT_EQ(Key("Lock", "Mode"), "0");
    const TAxisCoor forward = Sent(IOCTL_SOFT_LIMIT_FORWARD), back = Sent(IOCTL_SOFT_LIMIT_BACK);
    EXPECT_EQ(forward, MakeAxisCoor(410000, 310000, 80000, 80000, 500000));
    EXPECT_EQ(back, MakeAxisCoor(-10000, -10000, -80000, -80000, 150000));
    EXPECT_EQ(Card()->LastInput(IOCTL_SOFT_LIMIT_MODE), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(SetWorkAreaTest, ARectangleInsideTheTravelIsKeptAsTypedWithItsMode) {
    StartArea();
    RunAction([](TSetWorkAreaFrm &d) {
        d.X3Edit->setText("1.0");
        d.Y3Edit->setText("2");
        d.X4Edit->setText("3.5");
        d.Y4Edit->setText("4");
        d.OptCheckBox->click();
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    });
    EXPECT_EQ(Key("Lock", "XBack"), "25400");
    EXPECT_EQ(Key("Lock", "YBack"), "50800");
    EXPECT_EQ(Key("Lock", "XFor"), "88900");
    EXPECT_EQ(Key("Lock", "YFor"), "101600");
    EXPECT_EQ(Key("Lock", "Mode"), "1");
    EXPECT_EQ(Card()->LastInput(IOCTL_SOFT_LIMIT_MODE), (std::vector<uint8_t>{1, 0, 0, 0}));
    // Loaded again as saved; limits beyond the travel show at its ends.
    TIniFile ini(folder.File("JQVidu.ini"));
    ini.WriteInteger("Lock", "XFor", 900000);
    ini.UpdateFile();
    auto dialog = Dialog();
    EXPECT_EQ(Text(dialog->X3Edit), "   1.00000");
    EXPECT_EQ(Text(dialog->X4Edit), "  15.74803");
    EXPECT_TRUE(dialog->OptCheckBox->isChecked());
}

TEST_F(SetWorkAreaTest, ASecondCornerTooCloseIsRefusedAndWidened) {
    StartArea();
    auto dialog = Dialog();
    dialog->X3Edit->setText("1.00000");
    dialog->X4Edit->setText("1.20000");
    QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(warnings, std::vector<std::string>{"Work area data error!"});
    EXPECT_EQ(Text(dialog->X4Edit), "   1.39370");
    EXPECT_EQ(dialog->Tag, 0);
    // Text that is no number: the picture keeps the last value, Apply and Save refuse.
    warnings.clear();
    const int before = Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD);
    dialog->Y4Edit->setText("1.2.3");
    QTest::mouseClick(dialog->BtnApply, Qt::LeftButton);
    QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(warnings, std::vector<std::string>(2, "Work area data error!"));
    EXPECT_EQ(Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD), before);
    EXPECT_EQ(Key("Lock", "YFor"), "<missing>");
}

TEST_F(SetWorkAreaTest, ApplySendsAtOnceAndSaveAfterItAnswersFalse) {
    StartArea();
    const int before = Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD);
    RunAction([](TSetWorkAreaFrm &d) {
        d.X4Edit->setText("10");
        QTest::mouseClick(d.BtnApply, Qt::LeftButton);
        EXPECT_FALSE(d.BtnApply->isEnabled());
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    });
    EXPECT_EQ(Key("Lock", "XFor"), "254000");
    EXPECT_EQ(Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD), before + 1);
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_FORWARD).X, 254000);

    TLockLimits limits;
    auto *timer = Answerer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto *d = dynamic_cast<TSetWorkAreaFrm *>(QApplication::activeModalWidget())) {
            timer->stop();
            QTest::mouseClick(d->BtnApply, Qt::LeftButton);
            QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
        }
    });
    timer->start();
    EXPECT_FALSE(ShowWorkAreaDialog(folder.Path(), limits, frm.get()));
    // Close after a change writes nothing.
    RunAction([](TSetWorkAreaFrm &d) {
        d.X4Edit->setText("12");
        QTest::mouseClick(d.BtnClose, Qt::LeftButton);
    });
    EXPECT_EQ(Key("Lock", "XFor"), "254000");
}

TEST_F(SetWorkAreaTest, AnAreaThatCannotBeSavedIsSaidSoAndStillSent) {
    StartArea();
    const int before = Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD);
    SetSaveFaultHook([](size_t) { return ENOSPC; });
    RunAction([this](TSetWorkAreaFrm &d) {
        d.WarningBox = [this](const std::string &text) { warnings.push_back(text); };
        d.X4Edit->setText("10");
        QTest::mouseClick(d.BtnApply, Qt::LeftButton);
        d.X4Edit->setText("11");
        d.BtnApply->setEnabled(true);
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    });
    SetSaveFaultHook(nullptr);
    const std::string fault = "Cannot write file \"" + folder.Path() + "JQVidu.ini\".";
    EXPECT_EQ(warnings, (std::vector<std::string>{fault, fault}));
    EXPECT_NE(Key("Lock", "XFor"), "279400");
    // The card holds the area for this run all the same.
    EXPECT_EQ(Card()->CallCount(IOCTL_SOFT_LIMIT_FORWARD), before + 2);
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_FORWARD).X, 279400);
}

TEST_F(SetWorkAreaTest, CornersAreDraggedOnlyWherePressedAndNeverCloserThanTheMinimum) {
    StartArea();
    auto dialog = Dialog();
    dialog->X3Edit->setText("1");
    dialog->Y3Edit->setText("1");
    int32_t x = 0, y = 0;
    dialog->MachineToScreen(25400, 25400, x, y);
    // Pressed 3 pixels off the first corner: it follows the pointer.
    dialog->WorkAreaPaintBoxMouseDown(x + 3, y - 3);
    dialog->MachineToScreen(100000, 100000, x, y);
    dialog->WorkAreaPaintBoxMouseMove(x, y);
    int32_t um = 0;
    ASSERT_EQ(WorkAreaEditValue(Text(dialog->X3Edit), um), TTypedNumber::Ok);
    EXPECT_NEAR(um, 100000, 1000);
    // To 5 mm from the second corner on X: it stays on both axes.
    const std::string x3 = Text(dialog->X3Edit), y3 = Text(dialog->Y3Edit);
    dialog->MachineToScreen(400000 - 5000, 150000, x, y);
    dialog->WorkAreaPaintBoxMouseMove(x, y);
    EXPECT_EQ(Text(dialog->X3Edit), x3);
    EXPECT_EQ(Text(dialog->Y3Edit), y3);
    dialog->WorkAreaPaintBoxMouseUp();
    // Released: moves change nothing; a press away from both corners drags nothing.
    dialog->WorkAreaPaintBoxMouseMove(60, 600);
    EXPECT_EQ(Text(dialog->X3Edit), x3);
    dialog->WorkAreaPaintBoxMouseDown(300, 300);
    dialog->WorkAreaPaintBoxMouseMove(60, 600);
    EXPECT_EQ(Text(dialog->X3Edit), x3);
}

TEST_F(SetWorkAreaTest, TheTimerRedrawsOnlyWhenTheMachineMovedAndEmptyEditsAreFilled) {
    StartArea();
    auto dialog = Dialog();
    dialog->Timer1->stop();
    const int redraws = dialog->RedrawCount();
    dialog->Timer1Timer();
    dialog->Timer1Timer();
    EXPECT_EQ(dialog->RedrawCount(), redraws);
    Card()->SetPositionDirect(0, 120000);
    dialog->Timer1Timer();
    EXPECT_EQ(dialog->RedrawCount(), redraws + 1);
    EXPECT_EQ(dialog->CurrXCoorLabel->Caption(), "   4.72441");
    // An emptied edit gets its zero once, with one drawing.
    dialog->Y3Edit->clear();
    EXPECT_EQ(Text(dialog->Y3Edit), "   0.0000");
    EXPECT_EQ(dialog->RedrawCount(), redraws + 2);
}

TEST_F(SetWorkAreaTest, AFortyMetreTravelOpens) {
    StartArea("[Travel]\nXFor=40000000\nYFor=40000000\n");
    SetUserCoorOrigin(MakeAxisCoor(-5000000, 9000000, 0, 0, 0), 2);
    auto dialog = Dialog();
    EXPECT_GE(dialog->Scale().PixelsX, 1);
    EXPECT_GE(dialog->Scale().CellsX, 200);
    QTest::mouseClick(dialog->BtnMaxTravel, Qt::LeftButton);
    EXPECT_FALSE(dialog->Bitmap().isNull());
}

// The Y labels (0.00000 at the origin too) end short of the axis, where the corner marks and the
// circles are drawn, so that no mark hides a label; they are still drawn in the margin.
TEST_F(SetWorkAreaTest, YAxisLabelsStayClearOfTheMarksOnTheAxis) {
    StartArea("[Travel]\nXFor=400000\nYFor=350000\n");
    // The zeros and the position away from the axis: only the labels and marks are left there.
    for (int frame = 1; frame <= 5; ++frame)
        SetUserCoorOrigin(MakeAxisCoor(200000, 175000, 0, 0, 0), frame);
    Card()->SetPositionDirect(0, 200000);
    Card()->SetPositionDirect(1, 175000);
    auto dialog = Dialog();
    dialog->Timer1->stop();
    const TWorkAreaScale &s = dialog->Scale();
    const QImage &image = dialog->Bitmap();
    const auto yellow = [](QRgb c) { return qRed(c) > 80 && qGreen(c) > 80 && qBlue(c) < 80; };
    for (int i = 0; i <= s.CellsY; ++i) {
        const int top = s.Height - s.MarginY - i * s.PixelsY - 7;
        int inMargin = 0, nearAxis = 0;
        for (int y = std::max(0, top); y < top + 16 && y < image.height(); ++y)
            for (int x = 0; x < s.MarginX; ++x)
                if (yellow(image.pixel(x, y)))
                    ++(x < s.MarginX - TSetWorkAreaFrm::YLabelGap ? inMargin : nearAxis);
        EXPECT_GT(inMargin, 10) << "label " << i;
        EXPECT_EQ(nearAxis, 0) << "label " << i;
    }
}

} // namespace
