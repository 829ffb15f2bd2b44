// The program's file dialogs: Qt's own dialog, whose list, completer and icons tell a file's type
// by its name alone. Qt's stock icon provider reads a file's first bytes to guess its type: a file
// whose read blocks (/proc/kmsg, a file on a dead mount) stops the listing, and with it the window
// (the dialog waits for its listing thread when it closes). GUI thread only.
#pragma once

#include <QFileDialog>

// Makes a dialog just constructed Qt's own one, listing by names only.
void UseNameOnlyListing(QFileDialog &dialog);

// QFileDialog::getOpenFileName and getSaveFileName through such a dialog: `start` is a folder or a
// file to select; empty when cancelled.
QString ChooseOpenFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                           QString *selectedFilter = nullptr);
QString ChooseSaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                           QFileDialog::Options options = {});
