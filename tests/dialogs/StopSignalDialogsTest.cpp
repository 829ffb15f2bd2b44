// A shutdown's SIGTERM or SIGHUP while a setup dialog of the window is open: nothing is asked and
// nothing waits for an answer, the dialog's edits are kept as its Save keeps them (those that
// cannot be kept are dropped with a line in the event log), and the window closes.
#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/PitchUnit.h"

#include "mainwindow/MainFrmFixture.h"
#include "platform/StopSignals.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

QPushButton *button(QDialog &dialog, const QString &text) {
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

void unlock(QDialog &dialog) {
    auto *edit = dialog.findChild<QLineEdit *>("PasswordEdit");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "rovade");
    QTest::keyClick(edit, Qt::Key_Return);
}

struct TStopCase {
    const char *name;
    int signal;
    // Opens the modal dialog and returns once it has closed.
    std::function<void(TMainFrm &)> open;
    // The operator's edit inside the dialog once it is up.
    std::function<void(QDialog &)> edit;
    // The signal comes while the first message box is up (else right after the edit).
    bool signalAtBox;
    // What the disk holds after the close: file, section, key, value.
    const char *file, *section, *key, *value;
    const char *droppedLine; // the event log's line for edits dropped, or nullptr
};

class StopDuringDialogTest : public MainFrmTest {
protected:
    // Runs a case: the boxes that came up unasked are recorded and closed, so that a question
    // that waits for an answer fails the test instead of hanging it.
    void Run(const TStopCase &c) {
        const int fd = WatchStopSignals();
        ASSERT_GE(fd, 0);
        WriteIni(true);
        Start();
        frm->ListenForStopSignals(fd);
        frm->show();
        bool edited = false, raised = false;
        QPointer<QWidget> expectedBox;
        QTimer script;
        script.setInterval(5);
        QObject::connect(&script, &QTimer::timeout, &script, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
                if (c.signalAtBox && !raised) {
                    expectedBox = box;
                    raised = true;
                    std::raise(c.signal);
                } else if (box != expectedBox || !frm->isVisible()) {
                    unexpectedBoxes.push_back(box->text().toStdString());
                    box->reject();
                }
                return;
            }
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (edited || !dialog || !dialog->isVisible())
                return;
            edited = true;
            if (c.edit)
                c.edit(*dialog);
            if (!c.signalAtBox && !raised) {
                raised = true;
                std::raise(c.signal);
            }
        });
        script.start();
        c.open(*frm);
        EXPECT_TRUE(TurnUntil([this] { return !frm->isVisible(); }));
        script.stop();
        EXPECT_TRUE(raised);
        frm.reset();
        EXPECT_EQ(Key("System", "NormalClose"), "1");
    }
    std::vector<std::string> unexpectedBoxes;
};

TEST_F(StopDuringDialogTest, EditsAreKeptAsTheirSaveKeepsThemWithoutAQuestion) {
    const auto corner = [](TMainFrm &) { ShowCornerSetWin(0); };
    const auto addToFirstCell = [](QDialog &d) {
        unlock(d);
        button(d, "Add")->click();
    };
    const auto pitch = [](TMainFrm &f) { ShowPitchWin(f.AppFolder); };
    const auto stepFirstPitch = [](QDialog &d) {
        auto &form = static_cast<TPitchWin &>(d);
        // The dialog's keys reach it while it is the active window.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClicks(form.PasswordEdit, "rovade");
        QTest::keyClick(form.PasswordEdit, Qt::Key_Return);
        form.Grids[0]->setCurrentCell(0, 0);
        QTest::keyClick(form.Grids[0], Qt::Key_F4);
    };
    const TStopCase cases[] = {
        {"corner table, SIGHUP", SIGHUP, corner, addToFirstCell, false, "System/Corner.ini", "0", "r1First",
         "5", nullptr},
        // The operator pressed Close: the question is up when the signal comes.
        {"corner table, SIGHUP during its question", SIGHUP, corner,
         [&](QDialog &d) {
             addToFirstCell(d);
             // From the dialog's own loop: the question's loop then runs the script again.
             QTimer::singleShot(0, button(d, "Close"), &QPushButton::click);
         },
         true, "System/Corner.ini", "0", "r1First", "5", nullptr},
        {"clearance table, SIGTERM", SIGTERM, [](TMainFrm &) { ShowClearnLenSetWin(); },
         [](QDialog &d) {
             unlock(d);
             auto *edit = d.findChild<QLineEdit *>("ClearLenEdit");
             edit->setText("0.01");
             button(d, "Edit")->click();
         },
         false, "System/ClearnLen.ini", "Len", "G31First", "254", nullptr},
        {"pitch table, SIGTERM", SIGTERM, pitch, stepFirstPitch, false, "Pitch.ini", "PITCH", "X1", "1",
         nullptr},
        // A verify length that is no number is dropped; the table's step is kept all the same.
        {"pitch table with a bad verify length, SIGTERM", SIGTERM, pitch,
         [&](QDialog &d) {
             stepFirstPitch(d);
             QTest::keyClicks(static_cast<TPitchWin &>(d).LengthEdit, "1,5");
         },
         false, "Pitch.ini", "PITCH", "X1", "1", "system : Pitch Setting, edits not saved at the close"},
    };
    for (const TStopCase &c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("System/Corner.ini", "[0]\nr1First=4\n");
        std::filesystem::remove(folder.File("System/ClearnLen.ini"));
        std::filesystem::remove(folder.File("Pitch.ini"));
        unexpectedBoxes.clear();
        ClearEventLog();
        Run(c);
        EXPECT_EQ(unexpectedBoxes, std::vector<std::string>{});
        EXPECT_EQ(TIniFile(folder.File(c.file)).ReadString(c.section, c.key, "<missing>"), c.value);
        const std::vector<std::string> log = GetEventLog();
        const bool dropped = std::any_of(log.begin(), log.end(), [](const std::string &line) {
            return line.find("edits not saved at the close") != std::string::npos;
        });
        EXPECT_EQ(dropped, c.droppedLine != nullptr);
        if (c.droppedLine) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&c](const std::string &line) {
                return line.rfind(c.droppedLine, 0) == 0;
            }));
            EXPECT_EQ(TIniFile(folder.File(c.file)).ReadString("PITCH_LEN", "Length", "<missing>"),
                      "<missing>");
        }
        FreeMachineObjects();
    }
}

// A message box the operator has not answered (one without a button that Esc would press) ends
// with the window.
TEST_F(StopDuringDialogTest, AnUnansweredMessageBoxDoesNotHoldTheClose) {
    int result = -1;
    const TStopCase c{"message box",
                      SIGTERM,
                      [&result](TMainFrm &f) {
                          QMessageBox box(QMessageBox::Warning, QString(), "Wire broken",
                                          QMessageBox::NoButton, &f);
                          box.addButton("Thread again", QMessageBox::AcceptRole);
                          box.addButton("Go on", QMessageBox::ActionRole);
                          result = box.exec();
                      },
                      nullptr,
                      true,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};
    Run(c);
    EXPECT_EQ(unexpectedBoxes, std::vector<std::string>{});
    EXPECT_NE(result, -1);
}

} // namespace
