/*
 * Tests the parts the dialogs share: text tables with one item per line, the delegate that paints
 * grid cells, and the Qt save dialog behind the prompt. The table test works on files alone. The
 * other two need a real window or modal dialog, which they drive with test events and scripts.
 */
#include "dialogs/DialogPrompt.h"
#include "dialogs/GridDelegate.h"
#include "dialogs/TableFile.h"

#include "common/ModalScript.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

// The file mixes CR LF, a bare LF and a last line with no end, and its second item is not UTF-8;
// the items come out as UTF-8. A limit of 2 cuts the list and still succeeds, while a file one
// byte over the size limit is refused.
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
    // The list held two items before, so a failed load must empty it.
    EXPECT_TRUE(items.empty());

    ASSERT_TRUE(SaveTableFile(folder.File("b.txt"), {"黄铜", "Al"}));
    EXPECT_EQ(folder.Read("b.txt"), "黄铜\r\nAl\r\n");
}

TEST(CentredCellDelegate, FocusedCellIsYellow) {
    QTableWidget grid(2, 2);
    // The grid does not take ownership of a delegate. Passing the grid as parent gets it deleted.
    grid.setItemDelegate(new TCentredCellDelegate(&grid));
    grid.setItem(0, 0, new QTableWidgetItem("first\nsecond"));
    grid.setItem(1, 1, new QTableWidgetItem("b"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    // A cell has the focus only in an active window, so without this wait the yellow might not be
    // painted.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    grid.setCurrentCell(1, 1);
    const QImage image = grid.viewport()->grab().toImage();
    const QRect focused = grid.visualRect(grid.model()->index(1, 1));
    const QRect other = grid.visualRect(grid.model()->index(1, 0));
    // Two pixels in from the corner, to read the background and not the border. The cell beside it
    // serves as the counter-check.
    EXPECT_EQ(image.pixelColor(focused.topLeft() + QPoint(2, 2)), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(other.topLeft() + QPoint(2, 2)), QColor(Qt::yellow));
}

TEST(QtPrompt, TheSaveDialogLeavesTheReplaceQuestionToItsCaller) {
    TTempFolder folder;
    folder.Write("out.txt", "keep");
    struct TCase {
        const char *typed;
        const char *chosen; // what SaveFile answers
    } const cases[] = {{"out.txt", "out.txt"}, {"out", "out.txt"}, {"new.csv", "new.csv"}};
    for (const TCase &c : cases) {
        int questions = 0;
        TModalScript script([&](QDialog &d) {
            auto *name = d.findChild<QLineEdit *>("fileNameEdit");
            // Leaves the script alone, not the whole test, so the check of its result follows
            // later.
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(folder.File(c.typed)));
            // A question of the dialog itself would come up here, inside accept().
            TModalScript question([&](QDialog &box) {
                ++questions;
                box.reject();
            });
            d.accept();
        });
        TQtPrompt prompt(nullptr);
        std::string path = folder.File("");
        EXPECT_TRUE(prompt.SaveFile("Save as", "Text (*.txt)", "txt", path)) << c.typed;
        EXPECT_TRUE(script.Ran());
        EXPECT_EQ(questions, 0) << c.typed;
        // A name without an extension gets the default "txt", and one that has its own, such as
        // new.csv, keeps it.
        EXPECT_EQ(path, folder.File(c.chosen)) << c.typed;
    }
    EXPECT_EQ(folder.Read("out.txt"), "keep");
}
