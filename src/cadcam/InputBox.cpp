/*
 * Builds modal boxes on the stack and runs them with exec(), so each call returns only once the
 * box is closed. Texts are converted from UTF-8 and shown as plain text. Labels, edit and buttons
 * are children of their dialog and go with it, so the typed text is copied out before the input
 * box is destroyed.
 */
#include "cadcam/InputBox.h"

#include "platform/TextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const std::string &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, QString::fromStdString(BreakableText(text)), buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // A name typed by the operator is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    // With NoButton the choice of default is left to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QLabel *MakeCaptionLabel(const QString &caption, QWidget *dialog) {
    auto *label = new QLabel(caption, dialog);
    label->setObjectName(QStringLiteral("CaptionLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // A hidden label takes no room in the layout, so an empty caption leaves no blank heading.
    label->setHidden(caption.isEmpty());
    return label;
}

bool ShowInputBox(QWidget *parent, const std::string &caption, const std::string &prompt,
                  std::string &value) {
    // The active window may be null as well; the box then has no parent and keeps the
    // application's font.
    if (!parent)
        parent = QApplication::activeWindow();
    QDialog box(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setObjectName(QStringLiteral("InputBox"));
    // A window of its own: the main window's font is not passed on by itself.
    if (parent)
        box.setFont(parent->font());
    const QString title = QString::fromStdString(caption);
    box.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    // A caption equal to the prompt is left out, so the same words do not appear twice.
    if (!title.isEmpty() && caption != prompt)
        layout->addWidget(MakeCaptionLabel(title, &box));
    auto *promptLabel = new QLabel(QString::fromStdString(prompt), &box);
    promptLabel->setObjectName(QStringLiteral("PromptLabel"));
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setWordWrap(true);
    layout->addWidget(promptLabel);
    auto *edit = new QLineEdit(QString::fromStdString(value), &box);
    edit->setObjectName(QStringLiteral("ValueEdit"));
    edit->setMinimumSize(360, 36);
    // With the old value selected, the first key typed replaces it.
    edit->selectAll();
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    for (QAbstractButton *b : buttons->buttons())
        b->setMinimumSize(96, 40);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    edit->setFocus();
    // Escape and the close button end in reject() too, so they count as Cancel.
    if (box.exec() != QDialog::Accepted)
        return false;
    // Empty text is an answer as well: OK on a cleared edit returns true with value "".
    value = edit->text().toStdString();
    return true;
}
