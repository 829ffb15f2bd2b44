// The trace-parameter page of the drawing window: the cutting options of the next trace (cut-in and
// code mode, remain height and width, taper, scrapless and blanking-die machining, the E rows and
// wire offsets of each cut, pause and code switches). Apply writes them to "Trace_Last" of the
// option file, hands the geometric values to the CAD/CAM controller and starts the trace command.
// The page's controls are built into the widget given; what it needs of the main window comes
// through TTraceParaHooks (each empty hook is neutral).
// Threads: the main thread only.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TVexa;

// ---- Offsets in the display unit ---------------------------------------------------------------
// Inch mode: inches times 25400, halves to even (0 for no number); otherwise the text as an integer
// of micrometres (0 for none). Held to the 32-bit range.
int32_t OffsetTextToUm(const std::string &text);
// Inch mode: "%.5f" inches, "0" within 0.0001 inch of zero; otherwise the decimal integer.
std::string UmToOffsetText(int64_t um);

// ---- The lines of the E-parameter library in its trace mode -------------------------------------
// A head line, the column header, the default E line, one E line per cut, a line beginning with "H",
// an empty line, one offset per cut.
struct TTraceLibraryFill {
    std::vector<std::string> Rows; // for the nine E row labels (at most nine)
    int CutCount = 0;              // never negative
    // The offset text of cuts 1 to 6 and whether the list holds it.
    std::array<std::string, 6> Offsets{};
    std::array<bool, 6> HasOffset{};
};
TTraceLibraryFill ReadTraceLibraryLines(const std::vector<std::string> &lines);

// What the page needs of the window around it.
struct TTraceParaHooks {
    // The question of Apply (Yes and No); true for Yes. Empty: No.
    std::function<bool(const std::string &text)> Ask;
    // An input error, in a modal warning box.
    std::function<void(const std::string &text)> WarningBox;
    // Apply and Cancel: the draw sub-page shown with its button down.
    std::function<void()> ShowDrawPage;
    // The E-parameter library dialog in its trace mode (parameter type 7, the program folder, the
    // inch flag): its result and lines (above 0: a set was chosen; 2 or -1: the user library changed,
    // and the hook reloaded what depends on it).
    std::function<int(std::vector<std::string> &lines)> ShowEparLibrary;
    // The trace command started on the drawing page (after the values were handed over).
    std::function<void()> StartTrace;
};

class TTraceParaPage : public QWidget {
public:
    // Builds the controls in their design-time state into `parent` (which gets the page's layout).
    explicit TTraceParaPage(QWidget *parent);

    TTraceParaHooks Hooks;
    // The controller that takes the values; none: nothing is handed over.
    TVexa *Vexa = nullptr;

    // The item of the cut-in mode group: 0 line, 1 perpendicular, 2 cut-in point.
    int CutInMode() const;

    // ---- Routines ----
    // Once at start-up: the page filled from "Trace_Last".
    void InitTraceParaPage();
    void LoadLastTracePara();
    // Writes "Trace_Last" and hands the values over; false when an input was refused (nothing is
    // then written or handed over) or the file could not be written.
    bool SaveTracePara();
    void CancelTracePara();
    void FillTraceParaFromLibrary(const std::vector<std::string> &lines);
    // False, the offsets unchanged and the operator told, when Offset Adjust is refused.
    bool ApplyOffsetDelta();

    // ---- Handlers ----
    void TraceParaOkButtonClick();
    void LastParaButtonClick();
    void TraceParaCancelButtonClick();
    void VexaEparLibButtonClick();
    void ModeGroupClick();
    void NoScrCheckBoxClick();
    void CutDownCheckBoxClick();
    void HoriNumChange();
    void TaperNumChange();
    void actVexaCutDownEnaExecute();
    void actVexaCutDownDisExecute();
    void TaperCheckBoxClick();
    void SpecifyRadCheckBoxClick();
    void g00CheckBoxClick();
    void PauseCheckBoxClick();
    void IsLeftCutCheckBoxClick();
    void SameProcCheckBoxClick();
    void WidthEditExit();
    void OffsetDeltaEditExit();

    // ---- Components ----
    QPushButton *TraceParaOkButton = nullptr, *LastParaButton = nullptr, *TraceParaCancelButton = nullptr,
                *VexaEparLibButton = nullptr;
    QGroupBox *ModeGroup = nullptr, *PrgMode = nullptr;
    QButtonGroup *ModeGroupItems = nullptr, *PrgModeItems = nullptr; // the item index as the id
    QLabel *HighLabel = nullptr, *WidthLabel = nullptr, *EnoughCutLabel = nullptr;
    QLineEdit *HighEdit = nullptr, *WidthEdit = nullptr, *EnoughCutEdit = nullptr,
              *LeftCutWidthEdit = nullptr;
    QCheckBox *IsLeftCutCheckBox = nullptr;
    QGroupBox *TaperModeGroup = nullptr;
    QRadioButton *NoTaperRB = nullptr, *LeftTaperRB = nullptr, *RightTaperRB = nullptr;
    QLabel *TaperDegLabel = nullptr;
    QLineEdit *TaperDegEdit = nullptr, *RadEdit = nullptr;
    QCheckBox *TaperCheckBox = nullptr, *SpecifyRadCheckBox = nullptr;
    QCheckBox *NoScrCheckBox = nullptr;
    QLabel *StepLabel = nullptr;
    QLineEdit *StepEdit = nullptr;
    QGroupBox *CutDownGroup = nullptr;
    QCheckBox *CutDownCheckBox = nullptr;
    QLabel *HoriLabel = nullptr, *TaperNumLabel = nullptr;
    QSpinBox *HoriNum = nullptr, *TaperNum = nullptr;
    QRadioButton *CutDownMode1 = nullptr, *CutDownMode2 = nullptr;
    QLabel *CutNumLabel = nullptr;
    std::array<QLabel *, 9> EparStrLabels{}; // EparStrLabel1 .. EparStrLabel9
    std::array<QLabel *, 6> OffsetLabels{};  // OffsetLabel1 .. OffsetLabel6
    std::array<QLabel *, 6> TapOffLabels{};  // TapOffLabel1 .. TapOffLabel6
    // The base offset of each cut in micrometres (the offset labels' tags).
    std::array<int32_t, 6> OffsetLabelTags{};
    QLineEdit *OffsetDeltaEdit = nullptr;
    QCheckBox *FinishCutCheckBox = nullptr, *FloatCheckBox = nullptr, *JumpCheckBox = nullptr,
              *PauseCheckBox = nullptr, *g00CheckBox = nullptr, *SameProcCheckBox = nullptr,
              *BackToStartCheckBox = nullptr, *FirstCutEndStopCheckBox = nullptr,
              *IsM01PauseCheckBox = nullptr;

private:
    void buildControls();
    void connectHandlers();
    // The rules of the remain width; loading takes zero as within 0.0001 of it.
    void applyRemainWidth(bool loading);
    void clearRowsAndOffsets();
    // Sets both spin edits' maximum (at least 1) and value.
    void setCutSpins(int maximum, int value);
    // An input refused: the warning, and the focus on the edit when there is one.
    void refuseInput(QLineEdit *edit);
    // A typed value against the range of its field: false, with the warning and the focus on the
    // edit (its text kept), when it is no number or out of range.
    bool checkTypedValue(QLineEdit *edit);
    bool checkTypedValues();
    // The empty edits that are written as "0".
    void emptyToZero();
};
