// The drawing option sub page: twelve mode buttons with one option page each, the values typed in
// place over their panels, the radio groups, and Apply, which hands every option to the controller
// and starts the command of the chosen mode. Built into the parent the drawing page gives it.
// Main thread only.
#pragma once

#include <QGroupBox>
#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TPageControl;
class TVexa;

// A radio group: a titled box of radio buttons, its item index the checked one. Setting the index
// by code runs the group's rule as a click does.
class TDrawOptRadioGroup : public QGroupBox {
public:
    TDrawOptRadioGroup(const char *name, const QString &caption, const QStringList &items, int start,
                       QWidget *parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The rule runs whenever an item becomes checked, while the owner lives.
    void OnChange(QObject *owner, std::function<void(int)> rule);
    QButtonGroup *Items() const { return items_; }

private:
    QButtonGroup *items_;
};

class TDrawOptPage : public QObject {
public:
    // optionPages: the window's option page control, given its sheets here (nullptr: one of its own).
    TDrawOptPage(QWidget *parent, TVexa &vexa, TPageControl *optionPages = nullptr);

    // Apply and Cancel: the draw sub page shown with its button down. Unset: nothing.
    std::function<void()> ShowDrawPage;
    // Starts the command of a mode (tag 0..9) as the drawing page's action does. Unset: the
    // controller's entry method alone.
    std::function<void(int mode)> StartModeCommand;

    // Tag 0..11: with the mode button down the label shows its caption and the page control its
    // option page; with it up the label is cleared and no page shown. Other tags do nothing.
    void ShowDrawOptionPage(int tag);
    // The option sub page was opened: the mode of the running command is pressed and shown; other
    // commands leave buttons and page as they are.
    void SyncDrawOptionPage();
    // Tag 0..31: starts (input button down) or ends (up) the in-place input of that value. Ending
    // takes the typed text when it passes the value's rule, else the panel keeps its value.
    void DrawOptionInput(int tag);
    // Enter (13) ends the input of the tag as if its button were released; other keys do nothing.
    void VexaOptionEditKey(int key, int tag);
    // Hands every option to the controller and starts the command of the first mode down.
    void ApplyDrawOption();

    // Handlers.
    void actVexaOptModButtonClickExecute(int tag);
    void actVexaInputButtonClickExecute(int tag);
    void CenterLineLenEditExit(int tag);
    void VexaDrawOptApplyButtonClick();
    void VexaDrawOptCancelButtonClick();

    // Components.
    QWidget *VexaDrawOptPanel = nullptr;
    std::array<QToolButton *, 12> ModeButtons{};
    QLabel *VexaDrawOptLabel = nullptr;
    TPageControl *VexaOptPageControl = nullptr;
    TPageControl *LineOptPageControl = nullptr, *ArcOptPageControl = nullptr, *RectOptPageControl = nullptr,
                 *CornerOptPageControl = nullptr, *ArrayOptPageControl = nullptr,
                 *SPointOptPageControl = nullptr;
    std::array<QToolButton *, 32> InputButtons{};
    std::array<QLabel *, 32> InputPanels{};
    std::array<QLineEdit *, 32> InputEdits{};
    QLabel *TaperRadUnitLabel = nullptr;
    QPushButton *VexaDrawOptApplyButton = nullptr, *VexaDrawOptCancelButton = nullptr;
    TDrawOptRadioGroup *Group(const char *name) const;
    // A sheet or frame of the pages by name.
    QWidget *Sheet(const char *name) const;

private:
    void build(QWidget *parent, TPageControl *optionPages);
    void buildValue(int tag);
    void wireGroups();
    // The click rule of a group; the immediate groups also tell the controller unless starting.
    void groupRule(const std::string &name, int item);
    void showInner(TPageControl *control, const char *sheet);
    void setModeDown(int tag);
    void showTaperUnit();

    TVexa &vexa_;
    std::map<std::string, QWidget *> sheets_;
    std::map<std::string, TDrawOptRadioGroup *> groups_;
    bool starting_ = true;
};
