/*
 * Builds a fixed-size modal window with wrapped text above one button, fills it with result lines
 * and waits until it is closed. ShowQueryForm owns the window: it sets the text, runs it and
 * destroys it on return.
 */
#include "cadcam/QueryUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TQueryFrm::TQueryFrm(QWidget *Parent) : QDialog(Parent) {
    setObjectName("QueryFrm");
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(472, 311);
    auto *layout = new QVBoxLayout(this);
    // Of the 311 pixels of height the text takes 273 and the bottom margin 6, which leaves 32 for
    // the spacing and the button.
    layout->setContentsMargins(0, 0, 0, 6);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFixedSize(472, 273);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont memoFont = Memo1->font();
    memoFont.setPixelSize(19);
    Memo1->setFont(memoFont);
    Memo1->setPlainText(QStringLiteral("Memo1"));
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    layout->addWidget(Memo1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // Enter presses "Ok" when the window opens.
    Button1->setFocus();
}

void TQueryFrm::Button1Click() {
    done(QDialog::Accepted);
}

void TQueryFrm::keyPressEvent(QKeyEvent *Event) {
    // QDialog's own handler would reject the dialog on this key, so the event ends here; other
    // keys go on to it, which keeps Enter working.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowQueryForm(const std::vector<std::string> &Lines) {
    // No owner: the box centres on the window that is active when it opens.
    auto form = std::make_unique<TQueryFrm>(QApplication::activeWindow());
    QStringList text;
    for (const std::string &line : Lines)
        text << QString::fromStdString(line);
    // Replaces the constructor's placeholder text; an empty list leaves the area blank.
    form->Memo1->setPlainText(text.join('\n'));
    form->exec();
}
