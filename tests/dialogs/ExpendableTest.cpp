/*
 * Checks the table of wearing parts, which works out hours from a running spark counter, and then
 * the window that shows and edits it. Load adds the hours since the stored counter to the use of
 * an item and derives the hours left and the progress from use and life. Saving writes the new
 * counter together with the raised use, so the same hours aren't added again at the next load.
 * Table row 0 holds the captions: row 1 is item 0 in the editing calls and section Expendable1 in
 * the file.
 */
#include "dialogs/Expendable.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTableWidget>

#include <filesystem>

namespace {

// Item 1 of the example: SparkTime 100, UseTime 20, LifeTime 100.
std::string expendIni(int hint, int useTime = 20) {
    // SparkTime is the counter at the last save. A load at 130 therefore finds 30 elapsed hours
    // and raises a use of 20 to 50, half of the life of 100.
    return "[Expendable]\r\nSparkTime=100\r\n[Expendable1]\r\nUseTime=" + std::to_string(useTime) +
           "\r\nLifeTime=100\r\nHint=" + std::to_string(hint) + "\r\nDate1=2026-01-02\r\n";
}

} // namespace

// Columns 1 to 3 are hours used, left and of life, column 4 the progress in percent, padded to
// five characters. The file has one item, so the others show what a missing section gives.
TEST(Expendable, LoadFoldsElapsedSparkHours) {
    TTempFolder dir;
    dir.Write("System/Expend.ini", expendIni(1));
    TExpendable e;
    e.Load(ExpendIniFile, 130);
    EXPECT_EQ(e.CellText(1, 0), "Main Guide Wheel replacement");
    EXPECT_EQ(e.CellText(1, 1), "50");
    EXPECT_EQ(e.CellText(1, 2), "50");
    EXPECT_EQ(e.CellText(1, 3), "100");
    EXPECT_EQ(e.CellText(1, 4), " 50.0");
    EXPECT_EQ(e.CellText(1, 5), "2026-01-02");
    EXPECT_EQ(e.CellText(1, 6), "Open");
    // Missing items: all zero, progress 100, alarm off.
    EXPECT_EQ(e.CellText(10, 0), "Machine worktable cleaning");
    EXPECT_EQ(e.CellText(10, 2), "0");
    EXPECT_EQ(e.CellText(10, 4), "100.0");
    EXPECT_EQ(e.CellText(10, 6), "Close");
    EXPECT_EQ(e.CellText(0, 4), "Use progress");

    e.Load(ExpendIniFile, 90); // counters reset below SparkTime: no elapsed hours
    EXPECT_EQ(e.CellText(1, 1), "20");
    EXPECT_EQ(e.CellText(1, 2), "80");
}

// The alarm is due when it is on and the use has reached the life. At a counter of 179 the use is
// 20 + 79 = 99 and not yet due, at 180 it is 100 and due. In the last two cases the counter is
// below SparkTime, so the use in the file decides alone.
TEST(Expendable, AlarmDueOnlyWithHintAndUsedLife) {
    TTempFolder dir;
    EXPECT_FALSE(ExpendableAlarmDue(ExpendIniFile, 500)); // no file
    struct Case {
        int hint, useTime, spark;
        bool due;
    } cases[] = {{1, 20, 130, false}, {1, 20, 179, false}, {1, 20, 180, true},
                 {0, 20, 500, false}, {1, 100, 90, true},  {1, 99, 90, false}};
    for (const Case &c : cases) {
        dir.Write("System/Expend.ini", expendIni(c.hint, c.useTime));
        EXPECT_EQ(ExpendableAlarmDue(ExpendIniFile, c.spark), c.due)
            << c.hint << " " << c.useTime << " " << c.spark;
    }
    // Negative figures in the file count as 0: life 0 with the alarm on is due.
    dir.Write("System/Expend.ini", "[Expendable2]\r\nUseTime=-50\r\nLifeTime=-10\r\nHint=1\r\n");
    EXPECT_TRUE(ExpendableAlarmDue(ExpendIniFile, 0));
    TExpendable e;
    e.Load(ExpendIniFile, 0);
    EXPECT_EQ(e.CellText(2, 1), "0");
    EXPECT_EQ(e.CellText(2, 3), "0");
    EXPECT_EQ(e.CellText(2, 4), "100.0");
}

// A refused text changes neither the value nor the modified state. Hours used and of life can be
// typed, while the hours left are derived and take no input.
TEST(Expendable, EditHoursTakesOnlyIntegersOfZeroOrMore) {
    TTempFolder dir;
    dir.Write("System/Expend.ini", expendIni(0));
    TExpendable e;
    e.Load(ExpendIniFile, 100);
    for (const char *bad : {"-5", "abc", "", "1.5", "99999999999"})
        EXPECT_FALSE(e.EditHours(0, 3, bad)) << bad;
    EXPECT_FALSE(e.EditHours(0, 2, "10")); // not an hours column
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.CellText(1, 3), "100");

    EXPECT_TRUE(e.EditHours(0, 3, "1234"));
    // The load at 100 finds no elapsed hours, so the use is still 20: 1234 - 20 = 1214 left, and
    // 20 / 1234 is 1.6 percent.
    EXPECT_EQ(e.CellText(1, 2), "1214");
    EXPECT_EQ(e.CellText(1, 4), "  1.6");
    EXPECT_TRUE(e.EditHours(0, 1, "1234"));
    EXPECT_EQ(e.CellText(1, 2), "0");
    EXPECT_EQ(e.CellText(1, 4), "100.0");
    EXPECT_TRUE(e.EditHours(0, 3, "0")); // no division by a life of 0
    EXPECT_EQ(e.CellText(1, 4), "100.0");
    EXPECT_TRUE(e.Modified());
}

// Dates are held per item, newest first and without repeats, ten at most. An eleventh pushes out
// the oldest, and a save and load keeps the order.
TEST(Expendable, ChangeDatesKeepTheNewestTen) {
    TTempFolder dir;
    TExpendable e;
    e.Load(ExpendIniFile, 0);
    for (int d = 1; d <= 10; ++d)
        EXPECT_TRUE(e.AddChangeDate(2, "2026-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d)));
    EXPECT_FALSE(e.AddChangeDate(2, "2026-03-05")); // already held
    EXPECT_EQ(e.ChangeDates(2).front(), "2026-03-10");
    EXPECT_TRUE(e.AddChangeDate(2, "2026-04-01"));
    const std::vector<std::string> dates = e.ChangeDates(2);
    ASSERT_EQ(dates.size(), 10u);
    EXPECT_EQ(dates.front(), "2026-04-01");
    EXPECT_EQ(dates.back(), "2026-03-02"); // 03-01 dropped
    EXPECT_EQ(e.CellText(3, 5), "2026-04-01");
    EXPECT_TRUE(e.ChangeDates(3).empty());

    ASSERT_TRUE(e.Save(ExpendIniFile, 7));
    TExpendable back;
    back.Load(ExpendIniFile, 7);
    EXPECT_EQ(back.ChangeDates(2), dates);
}

// The hours added by Load don't count as a change, so closing after a mere look leaves the file
// alone. Once something has been edited, Close writes the counter and the raised use along with
// it.
TEST(Expendable, ClosingWritesOnlyAfterAChange) {
    TTempFolder dir;
    // The section appears twice, and the second part holds a date in another format. Both parts
    // must be read as one item and the date kept as its text, also through a save.
    const std::string original = expendIni(0) + "; kept\r\n[Expendable1]\r\nDate2=17.03.2025\r\n";
    dir.Write("System/Expend.ini", original);
    const auto path = std::filesystem::path(dir.File("System/Expend.ini"));
    // Set back by an hour so that a rewrite with equal bytes would still show in the time stamp.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path, stamp);

    TExpendable e;
    e.Load(ExpendIniFile, 130);
    EXPECT_EQ(e.ChangeDates(0), (std::vector<std::string>{"2026-01-02", "17.03.2025"}));
    ASSERT_TRUE(e.Close(ExpendIniFile, 130));
    EXPECT_EQ(dir.Read("System/Expend.ini"), original);
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

    e.ToggleHint(0);
    ASSERT_TRUE(e.Close(ExpendIniFile, 130));
    const std::string saved = dir.Read("System/Expend.ini");
    EXPECT_NE(saved.find("SparkTime=130\r\n"), std::string::npos);
    EXPECT_NE(saved.find("UseTime=50\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Date2=17.03.2025\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Name=Main Guide Wheel replacement\r\n"), std::string::npos);
    // Loaded again at the same spark hours the use stays 50: the elapsed hours were folded in.
    TExpendable back;
    back.Load(ExpendIniFile, 130);
    EXPECT_EQ(back.CellText(1, 1), "50");
    EXPECT_EQ(back.CellText(1, 6), "Open");
}

// The dialog over a file of items without alarms, 130 spark hours on.
struct ExpendWinTest : ::testing::Test {
    // Static, so that it can fill a member while the fixture is still being built.
    static TExpendable Loaded(TTempFolder &folder) {
        folder.Write("System/Expend.ini", expendIni(0));
        TExpendable data;
        data.Load(ExpendIniFile, 130);
        return data;
    }
    // The order is needed: e is loaded from the file in dir, and form works on e by reference.
    TTempFolder dir;
    TExpendable e = Loaded(dir);
    TExpendWin form{e};
};

// Calls the handlers directly, without showing the window. The column decides what they do: 6
// switches the alarm, 3 copies the life into the hours field, 5 opens the list of dates.
TEST_F(ExpendWinTest, ClicksAndEditByColumn) {
    EXPECT_EQ(form.StringGrid1->item(1, 4)->text(), QStringLiteral(" 50.0"));

    form.CellClicked(1, 6); // alarm on
    EXPECT_EQ(form.StringGrid1->item(1, 6)->text(), QStringLiteral("Open"));
    form.CellClicked(1, 3); // life into the hours field
    EXPECT_EQ(form.TimeEdit->text(), QStringLiteral("100"));
    // EditClick works on the current cell, so the cell has to be set before each change of column.
    form.StringGrid1->setCurrentCell(1, 3);
    form.TimeEdit->setText(QStringLiteral("-5"));
    form.EditClick();
    EXPECT_EQ(form.StringGrid1->item(1, 3)->text(), QStringLiteral("100"));
    form.TimeEdit->setText(QStringLiteral("200"));
    form.EditClick();
    // 200 hours of life less the 50 used. The refused -5 before it has left the life at 100.
    EXPECT_EQ(form.StringGrid1->item(1, 2)->text(), QStringLiteral("150"));

    form.StringGrid1->setCurrentCell(1, 5);
    form.DateTimePicker1->setDate(QDate(2026, 5, 4));
    form.EditClick();
    EXPECT_EQ(form.StringGrid1->item(1, 5)->text(), QStringLiteral("2026-05-04"));
    form.CellClicked(1, 5); // the history drop-down
    // Asks for isHidden because the window itself was never shown; isVisible would be false for
    // the box in either state.
    EXPECT_FALSE(form.DateComboBox->isHidden());
    EXPECT_EQ(form.DateComboBox->count(), 2);
    EXPECT_EQ(form.DateComboBox->itemText(1), QStringLiteral("2026-01-02"));
    form.DateComboBox->hidePopup();
    form.CellClicked(1, 1);
    EXPECT_TRUE(form.DateComboBox->isHidden());
}

// Needs a shown and active window, as it depends on real positions, widths and focus changes.
TEST_F(ExpendWinTest, OpensOnADataCellAndTheDateListFitsItsDatesAndHidesWithTheFocus) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The caption cells are never selected, neither at the start nor by a click.
    EXPECT_FALSE(form.StringGrid1->item(0, 0)->isSelected());
    EXPECT_EQ(form.StringGrid1->selectedItems(), QList<QTableWidgetItem *>{form.StringGrid1->item(1, 1)});
    const QRect corner = form.StringGrid1->visualItemRect(form.StringGrid1->item(0, 0));
    // The click goes to the viewport, since visualItemRect gives its rectangle in the viewport's
    // coordinates.
    QTest::mouseClick(form.StringGrid1->viewport(), Qt::LeftButton, {}, corner.center());
    EXPECT_FALSE(form.StringGrid1->item(0, 0)->isSelected());

    form.StringGrid1->setCurrentCell(1, 5);
    form.DateTimePicker1->setDate(QDate(2026, 12, 12));
    form.EditClick();
    form.CellClicked(1, 5);
    ASSERT_FALSE(form.DateComboBox->isHidden());
    EXPECT_EQ(form.DateComboBox->currentText(), QStringLiteral("2026-12-12"));
    // Wide enough for the whole date, and inside the grid.
    EXPECT_GE(form.DateComboBox->width(), form.DateComboBox->sizeHint().width());
    EXPECT_LE(form.DateComboBox->geometry().right(), form.StringGrid1->viewport()->width());
    form.DateComboBox->hidePopup();
    // Closing the popup doesn't hide the box. It is given the focus first so that moving on to the
    // hours field makes it lose it, which is what hides it.
    form.DateComboBox->setFocus();
    QApplication::processEvents();
    form.TimeEdit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form.DateComboBox->isHidden());
}

