// The drawing option sub-page in the main window: opened from its sub-button, it follows the
// running command; Apply and Cancel go back to the draw sheet, Apply through the tool-bar action.
#include "mainwindow/MainFrmFixture.h"

#include "cadcam/VexaUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "mainwindow/vexa/DrawOptForm.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Clicks through the main window and compares the drawing option page with the controller behind
// it, frm->Vexa. The tests begin with StartOnDrawing, which writes the option file, starts the
// window with the scripted dialogs and opens the sheet by VexaButton; the later clicks depend on
// that state. Widgets without a member in the frame are looked up by object name through Find.
// What was clicked is then checked on both sides: the active sheet and checked buttons, and the
// command, line type or copy setting the controller holds.
class DrawOptWindowTest : public MainFrmTest {
protected:
    void StartOnDrawing() {
        WriteIni(false);
        folder.Write("system/Option.ini", "[Trace_Last]\r\nCutMode=1\r\n");
        Start([&](TMainFrm &f) { f.Vexa->SetDialogs(&dialogs); });
        frm->resize(1024, 768);
        frm->show();
        // Simulated clicks need an exposed window. A failed ASSERT leaves StartOnDrawing only, not
        // the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
        QTest::mouseClick(frm->VexaButton, Qt::LeftButton);
    }
    template <class W> W *Find(const char *name) const {
        W *w = frm->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    TScriptedDialogs dialogs;
};

TEST_F(DrawOptWindowTest, OpeningTheSheetDuringARectangleCommandShowsTheRectangleMode) {
    StartOnDrawing();
    Click(frm->BtnVexaDrawRect);
    ASSERT_EQ(frm->Vexa->Command, cmRect);
    Click(frm->VexaOptButton);
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawOptTabSheet);
    EXPECT_TRUE(Find<QToolButton>("RectOptButton")->isChecked());
    EXPECT_FALSE(Find<QToolButton>("CenterLineOptButton")->isChecked());
    EXPECT_EQ(Find<QLabel>("VexaDrawOptLabel")->text(), QStringLiteral("(Rectangle)"));
    EXPECT_EQ(frm->VexaOptPageControl->ActivePage(), frm->DrawOptPage->Sheet("RectOptTabSheet"));
    // isVisible also needs every parent to be shown, so this proves more than ActivePage does.
    EXPECT_TRUE(frm->DrawOptPage->Sheet("RectOptTabSheet")->isVisible());
}

TEST_F(DrawOptWindowTest, ApplyStartsTheCommandFromTheDrawSheetWithTheLineTypeSet) {
    StartOnDrawing();
    Click(frm->VexaOptButton);
    Click(Find<QToolButton>("LineOptButton"));
    Click(Find<QRadioButton>("LineTypeRGItem1"));
    Click(Find<QPushButton>("VexaDrawOptApplyButton"));
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawTabSheet);
    EXPECT_TRUE(frm->VexaDrawButton->isChecked());
    EXPECT_FALSE(frm->VexaOptButton->isChecked());
    EXPECT_EQ(frm->Vexa->Command, cmLine);
    EXPECT_EQ(frm->Vexa->GetLineType(), 1);
    EXPECT_TRUE(frm->BtnVexaDrawLine->isChecked()) << "the tool button shows the running command";
    EXPECT_EQ(frm->VexaMsgLabel->text().toStdString(), frm->Vexa->Prompt);
}

TEST_F(DrawOptWindowTest, CancelGoesBackToTheDrawSheetAndHandsNothingOver) {
    StartOnDrawing();
    Click(frm->VexaOptButton);
    Click(Find<QToolButton>("MoveOptButton"));
    Click(Find<QRadioButton>("VexaMoveOptBoxItem0"));
    // The page now holds item 0 and the controller 1. Had Cancel handed the page's choice over,
    // MoveCopy would read 0 below.
    frm->Vexa->SetMoveCopy(1);
    Click(Find<QPushButton>("VexaDrawOptCancelButton"));
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawTabSheet);
    EXPECT_TRUE(frm->VexaDrawButton->isChecked());
    EXPECT_EQ(frm->Vexa->MoveCopy, 1);
    EXPECT_EQ(frm->Vexa->Command, cmNone);
    // Opened again with no command running, the page keeps its last mode.
    Click(frm->VexaOptButton);
    EXPECT_TRUE(Find<QToolButton>("MoveOptButton")->isChecked());
    EXPECT_EQ(frm->DrawOptPage->Group("VexaMoveOptBox")->ItemIndex(), 0);
}

} // namespace
