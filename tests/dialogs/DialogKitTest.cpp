#include "dialogs/GridDelegate.h"
#include "dialogs/TableFile.h"

#include "common/TempFolder.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(TableFile, ItemsPerLineInEitherEncoding) {
    TTempFolder folder;
    folder.Write("a.txt", "Cr12\r\n\xbb\xc6\xcd\xad\nlast"); // GBK "黄铜"
    folder.Write("big.txt", std::string(MaxTableBytes + 1, 'x'));
    std::vector<std::string> items;
    ASSERT_TRUE(LoadTableFile(folder.File("a.txt"), 10, items));
    EXPECT_EQ(items, (std::vector<std::string>{"Cr12", "黄铜", "last"}));
    ASSERT_TRUE(LoadTableFile(folder.File("a.txt"), 2, items));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_FALSE(LoadTableFile(folder.File("big.txt"), 10, items));
    EXPECT_FALSE(LoadTableFile(folder.File("none.txt"), 10, items));
    EXPECT_TRUE(items.empty());

    ASSERT_TRUE(SaveTableFile(folder.File("b.txt"), {"黄铜", "Al"}));
    EXPECT_EQ(folder.Read("b.txt"), "黄铜\r\nAl\r\n");
}

TEST(CentredCellDelegate, FocusedCellIsYellow) {
    QTableWidget grid(2, 2);
    grid.setItemDelegate(new TCentredCellDelegate(&grid));
    grid.setItem(0, 0, new QTableWidgetItem("first\nsecond"));
    grid.setItem(1, 1, new QTableWidgetItem("b"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    grid.setCurrentCell(1, 1);
    const QImage image = grid.viewport()->grab().toImage();
    const QRect focused = grid.visualRect(grid.model()->index(1, 1));
    const QRect other = grid.visualRect(grid.model()->index(1, 0));
    EXPECT_EQ(image.pixelColor(focused.topLeft() + QPoint(2, 2)), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(other.topLeft() + QPoint(2, 2)), QColor(Qt::yellow));
}
