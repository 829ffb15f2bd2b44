// The machine's consumables: ten items tracked by spark hours in "System\Expend.ini" (use since the
// last change, service life, alarm flag, the last ten change dates), and the dialog that shows and
// edits them. The logic is TExpendable (no widgets), so it is tested without a window.
// Threads: the main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TExpendItem {
    std::string Name;
    std::string ChangeDate; // the newest change date
    int UseTime = 0;
    int RemainTime = 0;
    int LifeTime = 0;
    float Progress = 100.0f;
    bool Hint = false;
};

class TExpendable {
public:
    static constexpr int ItemCount = 10;
    static constexpr int DateCount = 10;

    // `fileName` as the program names it ("System\Expend.ini" below the program folder).
    void Load(const std::string &fileName, int sparkHours);
    // Writes everything whole, SparkTime := `sparkHours`; false when the file could not be written.
    bool Save(const std::string &fileName, int sparkHours) const;
    // Closing: saves only when something changed; false when that save failed.
    bool Close(const std::string &fileName, int sparkHours) const {
        return !modified_ || Save(fileName, sparkHours);
    }

    // The grid's cells: row 0 the captions, rows 1-10 the items; column 6 is "Open" or "Close".
    std::string CellText(int row, int column) const;
    // A click on column 6 of an item flips its alarm.
    void ToggleHint(int item);
    // "Edit" on column 1 (use hours) or 3 (life hours): `text` must be an integer of 0 or more;
    // false (nothing changed) otherwise.
    bool EditHours(int item, int column, const std::string &text);
    // "Edit" on column 5: `date` becomes the newest change date unless the item already holds it.
    bool AddChangeDate(int item, const std::string &date);
    // The item's non-empty change dates, newest first.
    std::vector<std::string> ChangeDates(int item) const;

    const TExpendItem &Item(int item) const { return items_[size_t(item)]; }
    bool Modified() const { return modified_; }

private:
    void recompute(TExpendItem &item);
    std::array<TExpendItem, ItemCount> items_{};
    std::array<std::string, ItemCount * DateCount> dates_{};
    bool modified_ = false;
};

extern const char *const ExpendIniFile; // "System\Expend.ini"

// True when an item with its alarm on has used up its life (the file read directly).
bool ExpendableAlarmDue(const std::string &fileName, int sparkHours);
// The program's file and spark hours.
bool ExpendableAlarmDue();

// "yyyy-MM-dd": the date form of the dialogs, the same as the file page's dates.
std::string ShortDateText(double dateTime);

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDialogPrompt;

class TExpendWin : public QDialog {
public:
    // The data are loaded already; the form shows and edits them.
    TExpendWin(TExpendable &data, QWidget *parent = nullptr);

    QTableWidget *StringGrid1 = nullptr;
    QLineEdit *TimeEdit = nullptr;
    QPushButton *EditButton = nullptr, *CloseButton = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QComboBox *DateComboBox = nullptr; // the change-date history of a row

    void CellClicked(int row, int column);
    void EditClick();

protected:
    // The history drop-down hides when the focus leaves it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRow(int row);
    TExpendable &data_;
};

// Opens the dialog over the program's file; saves it when something changed.
void ShowExpendWin();
