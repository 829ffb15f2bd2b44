// The cutting thread of the current cut as the main window drives it: the window owns this object,
// which owns the thread and joins it when it goes.
// Main thread only, as TRunCutControl.
#pragma once

#include "mainwindow/frame/MainFrm.h"

#include <memory>

class TCutThread;

class TCutThreadControl : public TRunCutControl {
public:
    explicit TCutThreadControl(std::unique_ptr<TCutThread> thread);
    ~TCutThreadControl() override;

    TCutThread &Thread() const { return *thread_; }

    bool Suspended() const override;
    void RequestStop() override;
    void SaveOnPowerFail() override;
    void CutExit() override;
    TAxisCoor GetStartRecord() const override;
    void GetStartXY(int32_t &x, int32_t &y) const override;
    void GetStartUV(int32_t &u, int32_t &v) const override;
    void Resume() override;
    int PauseReason() const override;
    void ClearEHandshake() override;
    double TakeCutSpeed() override;
    TAxisCoor GetReturnPoint() const override;

private:
    std::unique_ptr<TCutThread> thread_;
};
