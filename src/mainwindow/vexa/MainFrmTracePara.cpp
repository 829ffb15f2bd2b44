// TMainFrm: the trace-parameter sub-page of the drawing page and its seams with the window: the
// confirm bar for Apply's question, the draw sub-page, the E-parameter library and the trace command.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/VexaUnit.h"
#include "mainwindow/frame/SystemDlg.h"
#include "mainwindow/vexa/TraceParaUnit.h"

#include <QToolButton>

void TMainFrm::buildTraceParaPage() {
    TracePara = new TTraceParaPage(VexaParaTabSheet);
    TracePara->Vexa = Vexa.get();
    TTraceParaHooks &hooks = TracePara->Hooks;
    hooks.Ask = [this](const std::string &text) { return ShowSystemDlg(*SystemDlgFrm, text, 0) == 1; };
    hooks.WarningBox = [this](const std::string &text) { WarningBox(text); };
    hooks.ShowDrawPage = [this] {
        VexaDrawButton->setChecked(true);
        ShowVexaSubPage(1);
    };
    // After a change of the user library the machine's libraries and the window's E-number list
    // are reloaded.
    hooks.ShowEparLibrary = [this](std::vector<std::string> &lines) {
        return ShowMachineEparLibrary(SetHooks, AppFolder, 1, lines, EparNames);
    };
    hooks.StartTrace = [this] {
        Vexa->CmdTrace();
        ShowVexaPrompt();
    };
    VexaHooks.CutInMode = [this] { return TracePara->CutInMode(); };
    Hooks.InitTraceParaPage = [this] { TracePara->InitTraceParaPage(); };
}
