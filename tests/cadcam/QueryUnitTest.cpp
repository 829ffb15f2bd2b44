// The inquiry window: the lines shown as given, Esc leaves it open, "Ok" and Enter close it.
#include "cadcam/QueryUnit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs `act` on the inquiry window once it is up, then closes it with "Ok" if it is still open;
// ShowQueryForm returns after that. The text shown and whether Esc left it open are recorded.
struct TQueryRun {
    std::string Text;
    bool OpenAfterAct = false;
    QSize Size;

    void Run(const std::vector<std::string> &lines, const std::function<void(TQueryFrm &)> &act) {
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *form = dynamic_cast<TQueryFrm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible())
                return;
            timer.stop();
            Text = form->Memo1->toPlainText().toStdString();
            Size = form->size();
            act(*form);
            OpenAfterAct = form->isVisible();
            if (OpenAfterAct)
                QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
        timer.start();
        ShowQueryForm(lines);
    }
};

} // namespace

TEST(QueryFrm, ShowsTheLinesAndStaysOpenOnEsc) {
    TQueryRun run;
    const std::vector<std::string> lines = {"Distance: 14.142", "dX: 10.000", "dY: 10.000"};
    run.Run(lines, [](TQueryFrm &form) { QTest::keyClick(&form, Qt::Key_Escape); });
    EXPECT_EQ(run.Text, "Distance: 14.142\ndX: 10.000\ndY: 10.000");
    EXPECT_TRUE(run.OpenAfterAct);
    EXPECT_EQ(run.Size, QSize(472, 311));
    EXPECT_EQ(lines.size(), 3u);
}

TEST(QueryFrm, AnEmptyListShowsAnEmptyWindowThatEnterCloses) {
    TQueryRun run;
    run.Run({}, [](TQueryFrm &form) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Return);
    });
    EXPECT_EQ(run.Text, "");
    EXPECT_FALSE(run.OpenAfterAct);
}

TEST(QueryFrm, OkClosesTheWindow) {
    TQueryRun run;
    run.Run({"Angle: 45.000"}, [](TQueryFrm &form) { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    EXPECT_EQ(run.Text, "Angle: 45.000");
    EXPECT_FALSE(run.OpenAfterAct);
}
