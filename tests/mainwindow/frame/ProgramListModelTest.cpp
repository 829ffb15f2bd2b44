// The program list's rows over lines held once: texts, the size hint that carries the widest line,
// and the widest line of ASCII and other texts.
#include "mainwindow/frame/ProgramListModel.h"

#include <QFontMetrics>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::shared_ptr<TTextLines> linesOf(std::string bytes) {
    auto lines = std::make_shared<TTextLines>();
    SplitTextLines(std::move(bytes), *lines);
    return lines;
}

TEST(ProgramListModelTest, RowsShowTheLinesAndCarryTheWidestLine) {
    TProgramListModel model;
    EXPECT_EQ(model.rowCount(), 0);
    model.SetLines(linesOf("G92X0Y0\r\nG01X12.5Y-3\r\nM02\r\n"), 120, 18);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1)).toString(), "G01X12.5Y-3");
    EXPECT_EQ(model.data(model.index(2), Qt::SizeHintRole).toSize(), QSize(122, 18));
    EXPECT_EQ(model.LineText(3), "");
    EXPECT_EQ(model.LineText(-1), "");
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ProgramListModelTest, TheWidestLineIsMeasuredWhateverItsCharacters) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    const QFontMetrics metrics(font);
    const struct {
        const char *text;
        const char *widest; // the line that is widest, as UTF-8
    } cases[] = {
        {"G01X1\nG01X111111Y2222\nM02\n", "G01X111111Y2222"},
        // Narrow letters in more characters lose against fewer wide ones.
        {"iiiiiiiiiiiiiiiiii\nWWWWWWWWW\n", "WWWWWWWWW"},
        // A comment in another script is measured whole.
        {"G01X1\n(\xE5\xB7\xA5\xE4\xBB\xB6\xE5\x8A\xA0\xE5\xB7\xA5\xE7\xA8\x8B\xE5\xBA\x8F)\n",
         "(\xE5\xB7\xA5\xE4\xBB\xB6\xE5\x8A\xA0\xE5\xB7\xA5\xE7\xA8\x8B\xE5\xBA\x8F)"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const int expected = metrics.horizontalAdvance(QString::fromUtf8(c.widest));
        // Kerning may move a whole line's width a pixel from the sum of its characters.
        EXPECT_NEAR(TProgramListModel::WidestLine(font, *linesOf(c.text)), expected, 2) << c.widest;
    }
}

} // namespace
