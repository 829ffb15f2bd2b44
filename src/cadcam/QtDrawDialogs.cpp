/*
 * Answers the drawing side's requests for messages, text, file names and pointer control with
 * modal Qt windows and QCursor. The message calls differ only in icon and buttons and go through
 * one box helper. Opening and saving share fileDialog, which sets the dialog up from the request
 * and writes the choice back only after the user accepts. Both widgets are held as guarded
 * pointers, so one that is destroyed first reads as null.
 */
#include "cadcam/QtDrawDialogs.h"

#include "cadcam/FileDialogs.h"
#include "cadcam/InputBox.h"
#include "cadcam/VexaCursors.h"

#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

const char *const BoxTitle = "QMTEDM";

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

QStringList QtNameFilters(const std::string &Filter) {
    const QStringList parts = qs(Filter).split('|');
    QStringList filters;
    // Descriptions sit at even places and their patterns behind them; a last description without
    // patterns is skipped. "Parts (*.vxa)|*.vxa" becomes "Parts (*.vxa *.VXA)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description often repeats its patterns in brackets; Qt takes the last brackets.
        description.remove(QRegularExpression(R"(\s*\([^()]*\)\s*$)"));
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            // The pattern as written comes first, then its lower-case and upper-case forms; the
            // contains test drops forms that are equal, as with "*.*".
            for (const QString &v : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
                if (!v.isEmpty() && !patterns.contains(v))
                    patterns << v;
        }
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

TQtDrawDialogs::TQtDrawDialogs(QWidget *Parent, QWidget *Box) : parent_(Parent), box_(Box) {}

void TQtDrawDialogs::ShowWarning(const std::string &Text) {
    ShowMessageBox(parent_, QMessageBox::Warning, BoxTitle, Text);
}

void TQtDrawDialogs::ShowInformation(const std::string &Text) {
    ShowMessageBox(parent_, QMessageBox::Information, BoxTitle, Text);
}

bool TQtDrawDialogs::AskYesNo(const std::string &Text, TIcon Icon) {
    return ShowMessageBox(parent_,
                          Icon == TIcon::Information ? QMessageBox::Information : QMessageBox::Question,
                          BoxTitle, Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

TDrawDialogs::TAnswer TQtDrawDialogs::AskYesNoCancel(const std::string &Text) {
    switch (ShowMessageBox(parent_, QMessageBox::Warning, BoxTitle, Text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    // Any answer other than Yes or No counts as Cancel.
    default:
        return TAnswer::Cancel;
    }
}

std::string TQtDrawDialogs::InputBox(const std::string &Caption, const std::string &Prompt,
                                     const std::string &Default) {
    std::string value = Default;
    // A cancelled box gives Default whatever was typed, so the caller cannot tell it from an
    // accepted default.
    return ShowInputBox(parent_, Caption, Prompt, value) ? value : Default;
}

bool TQtDrawDialogs::fileDialog(TFileRequest &request, bool save) {
    QFileDialog dialog(parent_, qs(request.Title));
    UseNameOnlyListing(dialog);
    // The drawing page asks its own question before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(request.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1; a value outside the list leaves the dialog on its own choice of
    // filter.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    dialog.setDefaultSuffix(qs(request.DefaultExt));
    // The folder goes in before the name, because a name with a full path moves the dialog to that
    // path's folder.
    if (!request.Folder.empty())
        dialog.setDirectory(qs(request.Folder));
    if (!request.FileName.empty())
        dialog.selectFile(qs(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = dialog.selectedFiles().first().toStdString();
    // Back to counting from 1: the second filter gives 2, and a filter that is not in the list
    // gives 0, since indexOf returns -1.
    request.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool TQtDrawDialogs::OpenFileDialog(TFileRequest &Request) {
    return fileDialog(Request, false);
}

bool TQtDrawDialogs::SaveFileDialog(TFileRequest &Request) {
    return fileDialog(Request, true);
}

bool TQtDrawDialogs::SetCursorPos(int X, int Y) {
    QCursor::setPos(X, Y);
    // setPos reports nothing, so the position is read back; a pointer that stayed put or landed
    // elsewhere gives false.
    return QCursor::pos() == QPoint(X, Y);
}

bool TQtDrawDialogs::GetCursorPos(int &X, int &Y) {
    const QPoint p = QCursor::pos();
    X = p.x();
    Y = p.y();
    return true;
}

void TQtDrawDialogs::SetCursorShape(int Shape) {
    if (!box_)
        return;
    switch (Shape) {
    case crNone:
        box_->setCursor(Qt::BlankCursor);
        break;
    case crZoomIn:
    case crZoomOut:
    case crPan:
        box_->setCursor(VexaCursor(Shape));
        break;
    default:
        // Other shapes drop the box's own pointer, and it then shows the one inherited from its
        // parent widget.
        box_->unsetCursor();
        break;
    }
}
