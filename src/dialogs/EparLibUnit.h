// The E-parameter library dialog: its logic without widgets (TEparLib), the form over it
// (TEparLibFrm) and ShowEparLibrary, which callers reach through their library hooks.
// Threads: the main thread only.
#pragma once

#include "dialogs/EparLibList.h"

#include <QDialog>

#include <array>
#include <set>
#include <string>
#include <vector>

class TDialogPrompt;

// Selection boxes, in the order of the key.
enum TEparLibBox { lbMaterial, lbThickness, lbWire, lbFlush, lbMode, lbRoughness, lbBoxCount };

constexpr int EparLibColumns = 15; // row label, P1-P12, offset, taper
constexpr int MaxEparLibRows = 6;

class TEparLib {
public:
    explicit TEparLib(TDialogPrompt &prompt) : prompt_(prompt) {}

    // Loads tables, libraries and the last choice and fills the grid. False, with the missing
    // table's name, when a selection table cannot be read: the dialog does not open.
    bool Open(int paramType, const std::string &folder, int mode, bool inch, std::string &missing);

    // ---- What the form shows ------------------------------------------------------------------
    int ParamType() const { return type_; }
    int Mode() const { return mode_; }
    bool Inch() const { return inch_; }
    const std::vector<std::string> &Items(TEparLibBox box) const;
    int Selected(TEparLibBox box) const;
    // Whether the active library has a record for item i of the box under the other selections.
    bool ItemAvailable(TEparLibBox box, int item) const;
    bool Custom() const { return custom_; }
    int RowCount() const { return rowCount_; } // data rows, at least 1
    const std::string &Cell(int row, int column) const { return cells_[size_t(row)][size_t(column)]; }
    std::string Header(int column) const;
    int CurrentRow() const { return currentRow_; }
    // Item fields: 0-13 the edits of grid columns 1-14, 14 the E number; shown-only 0-4.
    const std::string &Field(int index) const { return fields_[size_t(index)]; }
    const std::string &ShownField(int index) const { return shown_[size_t(index)]; }
    std::string FieldLabel(int index) const;
    bool Found() const { return found_; }
    bool Changed() const { return changed_; }
    bool Confirmed() const { return confirmed_; }

    struct TEnables {
        bool Add = false, Save = false, Delete = false, Modify = false, AddToUser = false, Edit = false;
        bool ItemGroup = false, Condition = true, Library = true, Confirm = false;
    };
    const TEnables &Enables() const { return en_; }
    // The cell the last failed check points at (column 1-14), or 0.
    int BadColumn() const { return badColumn_; }

    // ---- Operator actions ---------------------------------------------------------------------
    void Select(TEparLibBox box, int item);
    void SetLibrary(bool custom);
    void SelectRow(int row);
    void CopyToUser(); // "Add to user define"
    void AddRows();    // "Add"
    void Modify();     // "Modify", "Edit"
    bool Save();       // false when a cell is no number (nothing stored)
    void Delete();
    void AddMaterial();
    // Text typed into item field 0-13: written into the shown row's cell while editing.
    void FieldEdited(int index, const std::string &text);
    // Leaving an item field: false (after the warning) when its text is no number.
    bool CheckField(int index);
    void Confirm() { confirmed_ = true; }

    // The operator closes the dialog, confirming it or not: the user library (when changed), the
    // last choice and the material table (when materials were added) are written. False, with
    // "Cannot write file ..." shown and nothing confirmed, when one could not be written: the
    // dialog stays open with the edits. Closed unconfirmed again after that, it answers true, so
    // that a disk that stays full never holds the machine's window.
    bool Close(bool confirm);
    // After the dialog: the lines for the caller (confirmed only) and the result, "changed" only
    // when the user library reached the disk. Writes the files unless Close did.
    int Finish(std::vector<std::string> &lines);
    // The lines of a confirmed dialog.
    std::vector<std::string> OutputLines() const;

private:
    void fillGrid();
    void showRow(int row);
    void clearFields();
    bool findsRows() const;
    const TEparLibList &active() const { return custom_ ? user_ : standard_; }
    std::optional<std::string> key() const;
    std::string itemCode(TEparLibBox box, int item) const;
    std::set<std::string> candidates(TEparLibBox box) const;
    std::string offsetText(int16_t offset) const;
    std::string rowLabel(int cut) const;

    TDialogPrompt &prompt_;
    int type_ = 7, mode_ = 0;
    bool inch_ = false;
    std::string folder_;
    TEparLibTables tables_;
    std::string materialFile_;
    TEparLibList standard_, user_;
    std::array<int, lbBoxCount> sel_{};
    int userDef_ = 100;
    bool saveFiles();

    bool custom_ = false, found_ = false, changed_ = false, materialsAdded_ = false, confirmed_ = false;
    bool closed_ = false, saveFailed_ = false, userSaved_ = false;
    int rowCount_ = 1, currentRow_ = 1, badColumn_ = 0;
    std::array<std::array<std::string, EparLibColumns>, MaxEparLibRows + 1> cells_{};
    std::array<int, MaxEparLibRows + 1> rowIndex_{}, rowENo_{};
    std::array<std::string, 15> fields_{};
    std::array<std::string, 5> shown_{};
    TEnables en_;
};

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

class TEparLibFrm : public QDialog {
public:
    // The logic is opened already; the form shows it and forwards the operator's actions.
    TEparLibFrm(TEparLib &lib, QWidget *parent = nullptr);

    QGroupBox *LibRadioGroup = nullptr;
    QRadioButton *StandardRadio = nullptr, *CustomRadio = nullptr;
    QGroupBox *ConditionGroup = nullptr;
    QComboBox *MateComboBox = nullptr, *ThickComboBox = nullptr, *WireComboBox = nullptr,
              *FlushComboBox = nullptr, *ConComboBox = nullptr, *RouComboBox = nullptr,
              *CutComboBox = nullptr;
    QPushButton *AddMateButton = nullptr, *InsertCodeButton = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *AddToUserItem = nullptr, *EditItem = nullptr;
    QGroupBox *ItemGroup = nullptr;
    // Edits of grid columns 1-14, then ENoEdit.
    std::array<QLineEdit *, 15> Edits{};
    std::array<QLabel *, 15> EditLabels{};
    std::array<QLineEdit *, 5> ShownEdits{};
    std::array<QLabel *, 5> ShownLabels{};
    QWidget *ButtonPanel = nullptr;
    QPushButton *AddButton = nullptr, *SaveButton = nullptr, *DeleteButton = nullptr, *ModifyButton = nullptr;

    // Shows the logic's state again (no handler runs for what is set here).
    void Refresh();

    // Closing (confirmed or not) writes the files first; one that cannot be written keeps it open.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *box(TEparLibBox b) const;
    void act(void (TEparLib::*action)());
    TEparLib &lib_;
    bool checking_ = false;
};

// Opens the library dialog modally: 1 confirmed, 2 confirmed after the user library changed, 0
// closed, -1 closed after it changed. `folder` ends in a separator; `lines` gets the program lines
// of a confirmed dialog.
int ShowEparLibrary(int paramType, const std::string &folder, int mode, bool inch,
                    std::vector<std::string> &lines);
