/*
 * Shows a readme text beside an index list and jumps to a word when an index line is clicked. The
 * constructor builds the widgets, loads both files and gathers a message for each one it could not
 * read. A click then goes through IndexListBoxClick, which gets the word from ReadmeIndexWord and
 * searches the loaded text. ShowHelpWin runs the window modally as a local object, so the files
 * are read afresh at each opening.
 */
#include "mainwindow/setup/HelpUnit.h"

#include "platform/Paths.h"
#include "platform/RtfText.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <vector>

namespace {
// A readme larger than this is shown cut: it is a help text, not a data file.
constexpr size_t MaxReadmeBytes = 16u << 20;
} // namespace

QString ReadmeIndexWord(const QString &line) {
    // Only the blank splits: "G01 Linear move" gives "G01". A line that starts with a blank gives
    // an empty word, which IndexListBoxClick turns down.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

THelpWin::THelpWin(const std::string &folder, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("HelpWin");
    // A window of its own: the main window's font is not passed on by itself.
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Code Readme"));
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    IndexListBox = new QListWidget(Splitter1);
    IndexListBox->setObjectName("IndexListBox");
    RichEdit1 = new QTextEdit(Splitter1);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    // Only the text pane takes up the extra width when the window grows; the index keeps its own.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({220, 680});
    MissingLabel = new QLabel(this);
    MissingLabel->setObjectName("MissingLabel");
    MissingLabel->setTextFormat(Qt::PlainText);
    MissingLabel->setWordWrap(true);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setMinimumSize(96, 40);
    // Push buttons in a dialog are auto-default, and Enter pressed in the index would then close
    // the window.
    CloseBtn->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MissingLabel);
    layout->addWidget(Splitter1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });

    QStringList missing;
    const auto unread = [&missing](const std::string &path, const char *what) {
        missing << QString::fromStdString(
            Format(FileExists(path) ? "The %s \"%s\" cannot be read." : "The %s \"%s\" does not exist.", what,
                   BreakableText(path)));
    };
    const std::string rtfPath = ResolvePath(folder + "CodeInfo.rtf");
    std::string bytes;
    if (FileExists(rtfPath) && ReadFileBytes(rtfPath, bytes)) {
        // The cut is made on the RTF bytes before the conversion, so RtfToText may be given a text
        // that stops inside a group.
        if (bytes.size() > MaxReadmeBytes)
            bytes.resize(MaxReadmeBytes);
        RichEdit1->setPlainText(QString::fromStdString(RtfToText(bytes)));
    } else {
        unread(rtfPath, "code readme");
    }
    std::vector<std::string> lines;
    const std::string indexPath = ResolvePath(folder + "CodeInfo.txt");
    if (FileExists(indexPath) && LoadTextLines(indexPath, lines)) {
        for (const std::string &line : lines)
            IndexListBox->addItem(QString::fromStdString(line));
    } else {
        unread(indexPath, "readme's index");
    }
    MissingLabel->setText(missing.join(QLatin1Char('\n')));
    MissingLabel->setHidden(missing.isEmpty());
    connect(IndexListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { IndexListBoxClick(IndexListBox->row(item)); });

    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1024, 768);
    // Leaves a margin on small screens: 800 x 600 available gives a window of 760 x 540.
    resize(std::min(900, screen.width() - 40), std::min(600, screen.height() - 60));
}

bool THelpWin::IndexListBoxClick(int row) {
    // item() gives null for a row outside the list, so any number may be passed in.
    QListWidgetItem *item = IndexListBox->item(row);
    if (!item)
        return false;
    const QString word = ReadmeIndexWord(item->text());
    if (word.isEmpty())
        return false;
    // The search starts at position 0, not at the cursor, so clicking the same line again lands on
    // the same match.
    const QTextCursor found = RichEdit1->document()->find(
        word, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
    if (found.isNull())
        return false;
    // The found cursor carries the match as its selection, which is what marks the word in the
    // text.
    RichEdit1->setTextCursor(found);
    RichEdit1->ensureCursorVisible();
    return true;
}

void THelpWin::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowHelpWin(const std::string &folder, QWidget *parent) {
    // Without a parent the active window is taken, so that the dialog has a font to take over and
    // a window to stay above.
    if (!parent)
        parent = QApplication::activeWindow();
    THelpWin win(folder, parent);
    win.exec();
}
