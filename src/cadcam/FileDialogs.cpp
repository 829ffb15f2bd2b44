/*
 * Both choosers build a dialog on the stack, pass it through UseNameOnlyListing before any other
 * setting, run it modally and return the first selected path, or an empty string when nothing was
 * accepted. The icon provider installed there takes a regular file's type from its name, not its
 * contents. A child object of the dialog owns that provider, so both are freed together.
 */
#include "cadcam/FileDialogs.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace {

// Icons of a file or a folder, and the type of a file by its extension.
class TNameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        // A file with a misleading extension gets that extension's type, as its contents are not
        // consulted.
        const QMimeType mime = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase mimes_;
};

// The provider lives as long as the dialog's model: a child made after it goes after it.
class TIconProviderHolder : public QObject {
public:
    using QObject::QObject;
    TNameOnlyIconProvider Provider;
};

} // namespace

void UseNameOnlyListing(QFileDialog &dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *holder = new TIconProviderHolder(&dialog);
    dialog.setIconProvider(&holder->Provider);
}

QString ChooseOpenFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                           QString *selectedFilter) {
    QFileDialog dialog(parent, title, start, filter);
    UseNameOnlyListing(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Written only after acceptance: a cancelled dialog leaves the caller's filter as it was.
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

QString ChooseSaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                           QFileDialog::Options options) {
    QFileDialog dialog(parent, title, start, filter);
    UseNameOnlyListing(dialog);
    // setOptions replaces the whole set, so the present options are joined in; otherwise
    // DontUseNativeDialog would be lost.
    dialog.setOptions(dialog.options() | options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
