// The pitch-error compensation dialog: its logic without widgets (TPitch), the laser-calibration
// import and the text report over "Pitch.ini", the form (TPitchWin) and ShowPitchWin.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDialogPrompt;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

constexpr int PitchEntries = 1600;
constexpr int PitchPages = 8;
constexpr int PitchGridColumns = 11; // header column + 10
constexpr int PitchGridRows = 21;    // header row + 20
constexpr int PitchSwitches = 7;

// Axis codes of the radio buttons.
enum : int {
    PitchAxisX = 0,
    PitchAxisY = 1,
    PitchAxisU = 2,
    PitchAxisV = 3,
    PitchAxisVerX = 11,
    PitchAxisVerY = 12,
    PitchAxisVerZ = 13
};
// The codes in the order of the switches; -1 for a code that is none of them.
extern const std::array<int, PitchSwitches> PitchAxisCodes;
int PitchSwitchIndex(int code);
// "X", "Y", "U", "V", "Ver_X", "Ver_Y", "Ver_Z".
std::string PitchKeyPrefix(int code);
std::string PitchAxisCaption(int code); // "Current Axis : X" .. "Current Straight：Z"

using TPitchTable = std::array<int8_t, PitchEntries>; // entry of position p at index p - 1

// The straightness steps of a verify length and offset in millimetres: unit steps whose running
// sum follows minus the line through 0 with slope offset / length. A zero length gives zeros.
void ComputeVerifyOffset(double lengthMm, double offsetMm, TPitchTable &table);

// The text of the error box of a text that is no number.
std::string NotAFloatText(std::string_view text);

class TPitch {
public:
    explicit TPitch(TDialogPrompt &prompt) : prompt_(prompt) {}

    // State, axis X and its pages, as the dialog opens.
    void Open(const std::string &folder);

    // The saves answer false, with "Cannot write file ..." shown, when the file could not be
    // written: it then stays as it was and the edits stay marked as changed.
    void LoadPitchState(const std::string &folder);
    bool SavePitchState(const std::string &folder);
    void LoadPitchAxis(int code, const std::string &folder);
    bool SavePitchAxis(int code, const std::string &folder);
    void SetupPitchPages(int code);
    // False, with the error box shown, when a verify text is no number: nothing is written.
    bool SaveVerifyOffset(const std::string &folder);

    // ---- What the form shows ------------------------------------------------------------------
    int Axis() const { return axis_; }
    bool PageVisible(int page) const { return pageVisible_[size_t(page)]; }
    const std::string &PageCaption(int page) const { return pageCaption_[size_t(page)]; }
    std::string ColumnHeader(int column) const;     // 1 .. 10
    std::string RowHeader(int page, int row) const; // 1 .. 20
    std::string CellText(int page, int row, int column) const;
    int Entry(int position) const { return table_[size_t(position - 1)]; }
    bool SwitchOn(int index) const { return switches_[size_t(index)] == 1; }
    const std::string &LengthText() const { return lengthText_; }
    const std::string &OffsetText() const { return offsetText_; }
    const std::string &DataLabel() const { return dataLabel_; }
    bool Unlocked() const { return unlocked_; }
    bool TableChanged() const { return tableChanged_; }
    bool SwitchChanged() const { return switchChanged_; }
    int Result() const { return result_; }
    int Page() const { return page_; }
    int SelectedRow(int page) const { return selRow_[size_t(page)]; }
    int SelectedColumn(int page) const { return selCol_[size_t(page)]; }
    // Position of a cell of a page (200 entries a page, 10 a row).
    static int CellPosition(int page, int row, int column) { return 200 * page + (row - 1) * 10 + column; }
    const TPitchTable &VerifyTable() const { return verify_; }

    // ---- Operator actions ---------------------------------------------------------------------
    // The upper-cased text against the setup password; true when it unlocked the dialog.
    bool Unlock(const std::string &typed);
    // False when the axis stays: the same one, or a changed table that could not be saved.
    bool PickAxis(int code, const std::string &folder);
    void SetSwitch(int index, bool on);
    void SetPage(int page);
    void SelectCell(int page, int row, int column);
    // One step of the selected cell of the shown page, within -128 .. 127; only while unlocked.
    void AdjustPitchCell(int delta);
    void SetLengthText(const std::string &text);
    void SetOffsetText(const std::string &text);
    // The Close button (and F9): saves what changed while unlocked. False when the dialog stays
    // open (a verify text that is no number: the box was shown and nothing saved; a file that
    // could not be written: said so, the edits kept).
    bool Close(const std::string &folder);
    // A stop signal's close (nothing without one): what Close saves is saved without a box, each
    // part on its own; what cannot be kept (a verify text that is no number, a file that cannot be
    // written) is dropped with a line in the event log.
    void KeepOnStop(const std::string &folder);
    // "Load RTL File" (F2): asks, picks a file and imports it into the current table (X, Y, U, V).
    void LoadRtl(const std::string &folder);
    // "Export Txt File": asks the machine number and the file and writes the report of the tables
    // as shown, the current axis's unsaved edits too; a report without corrections is said instead.
    void ExportReport(const std::string &folder);

private:
    void showCellData(int page, int row, int column);

    TDialogPrompt &prompt_;
    int axis_ = PitchAxisX;
    TPitchTable table_{};
    TPitchTable verify_{};
    std::array<int, PitchSwitches> switches_{};
    std::array<int, PitchSwitches> loadedSwitches_{};
    std::string lengthText_ = "100.000", offsetText_ = "0.000";
    bool lengthModified_ = false, offsetModified_ = false;
    std::array<bool, PitchPages> pageVisible_{};
    std::array<std::string, PitchPages> pageCaption_;
    std::array<int, PitchPages> selRow_{}, selCol_{};
    int page_ = 0;
    std::string dataLabel_;
    bool unlocked_ = false, tableChanged_ = false, switchChanged_ = false;
    int result_ = 0;
};

// ---- Laser-calibration import -------------------------------------------------------------------
// Difference of the first two blank-terminated numbers of a targets line, in table units of the
// axis ('X', 'Y': mm; 'U', 'V': 0.1 mm); 0 for other letters or missing numbers. False, with the
// error text, when one of them is no number.
bool ParseTargetSpacing(std::string_view line, char axis, int &spacing, std::string &error);
// The number after the last blank (the whole line without one); 0 for an empty line. False, with
// the error text, when it is no finite number.
bool ParseLastNumber(std::string_view line, double &value, std::string &error);
// Spreads the step `step` over positions position - spacing + 1 .. position of the table (entries
// of position p at index p; the table holds at least position + 1 entries).
void SpreadPitchStep(std::vector<int> &table, int step, int position, int spacing);
// Imports a laser-calibration file into the table of the axis ('X', 'Y', 'U' or 'V') of
// "Pitch.ini" in the folder. False, with the text of the box, when it cannot (a calibration file
// that cannot be taken, or "Cannot write file ..." for "Pitch.ini"): the file is then as it was.
bool ImportRtlFile(const std::string &file, const std::string &folder, char axis, std::string &error);

// ---- Report ---------------------------------------------------------------------------------------
// The report lines (UTF-8) of the tables of "Pitch.ini"; empty when no position qualifies. With
// `shown`, that table stands for the axis `shownAxis` (X, Y, U or V) in place of the file's.
std::vector<std::string> PitchReportLines(const std::string &folder, const std::string &machineNumber,
                                          int shownAxis = -1, const TPitchTable *shown = nullptr);
// Writes report lines in GBK with CR LF; false when the file cannot be written.
bool SavePitchReport(const std::string &file, std::vector<std::string> lines);
// Writes the report in GBK with CR LF; false when nothing qualifies (no file) or it cannot be written.
bool ExportPitchReport(const std::string &file, const std::string &folder, const std::string &machineNumber);
// A machine number as a file name: path separators and ".." removed.
std::string PitchReportFileName(std::string machineNumber);

// The form over the logic; keys reach the form before its controls.
class TPitchWin : public QDialog {
public:
    TPitchWin(TPitch &pitch, std::string folder, QWidget *parent = nullptr);
    ~TPitchWin() override;

    QGroupBox *AxisGroup = nullptr;
    std::array<QRadioButton *, PitchSwitches> AxisButtons{};
    std::array<QComboBox *, PitchSwitches> StateBoxes{};
    QTabWidget *PageControl1 = nullptr;
    std::array<QTableWidget *, PitchPages> Grids{};
    QStackedWidget *PageControl2 = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *BtnCheck = nullptr, *AddBtn = nullptr, *DecBtn = nullptr, *LoadBtn = nullptr,
                *ExportBtn = nullptr, *CloseBtn = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QGroupBox *VerifyGroup = nullptr;
    QLineEdit *LengthEdit = nullptr, *OffsetLenEdit = nullptr;

    // Shows the logic's state again.
    void Refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void check();
    void step(int delta);
    void closeClicked();
    TPitch &pitch_;
    std::string folder_;
    bool refreshing_ = false;
};

// The dialog; true when something was saved.
bool ShowPitchWin(const std::string &folder);
