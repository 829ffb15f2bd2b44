// Pieces shared by the table dialogs: a grid of fixed and value cells, and the password row that
// keeps a dialog locked until the right password is typed.
// Threads: the main thread only.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// A grid without headers or cell editing, centred cells, disabled until unlocked.
QTableWidget *MakeTableGrid(QWidget *parent, int rows, int columns, int width, int height);
// A label cell the operator cannot select.
QTableWidgetItem *FixedCell(const QString &text);
// The value cells rows 1.., columns 1..`columns` from `cell`.
void FillTableCells(QTableWidget *grid, int rows, int columns,
                    const std::function<const std::string &(int row, int column)> &cell);
// Enables the grid with grid lines and one selected cell at (1,1).
void UnlockTableGrid(QTableWidget *grid);

// "Input password:", a masked edit and the button; `check` gets the typed text on the button or
// Enter (the edit is emptied after).
QWidget *MakePasswordRow(QWidget *parent, const QString &buttonText, QLineEdit *&edit, QPushButton *&button,
                         std::function<void(const std::string &typed)> check);
