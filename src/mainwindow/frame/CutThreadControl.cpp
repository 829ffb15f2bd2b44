/*
 * Passes the main window's cut commands and queries on to the TCutThread it owns. Each method is a
 * direct call on thread_ with no null check, so the constructor must be given an existing thread.
 */
#include "mainwindow/frame/CutThreadControl.h"

#include "cutting/CutThread.h"

TCutThreadControl::TCutThreadControl(std::unique_ptr<TCutThread> thread) : thread_(std::move(thread)) {}

// The thread's destructor terminates and joins it.
TCutThreadControl::~TCutThreadControl() = default;

bool TCutThreadControl::Suspended() const {
    return thread_->Suspended();
}

// Stopping is a pause request to the thread; the thread object stays, and Resume can still be
// called on it.
void TCutThreadControl::RequestStop() {
    thread_->RequestPause();
}

void TCutThreadControl::SaveOnPowerFail() {
    thread_->SaveOnPowerFail();
}

void TCutThreadControl::CutExit() {
    thread_->CutExit();
}

TAxisCoor TCutThreadControl::GetStartRecord() const {
    return thread_->GetStartRecord();
}

void TCutThreadControl::GetStartXY(int32_t &x, int32_t &y) const {
    thread_->GetStartXY(x, y);
}

void TCutThreadControl::GetStartUV(int32_t &u, int32_t &v) const {
    thread_->GetStartUV(u, v);
}

void TCutThreadControl::Resume() {
    thread_->Resume();
}

int TCutThreadControl::PauseReason() const {
    return thread_->GetJumpState();
}

void TCutThreadControl::ClearEHandshake() {
    thread_->EHandshake = false;
}

double TCutThreadControl::TakeCutSpeed() {
    return thread_->TakeCutSpeed();
}

// The point starts as all zeros, so its fields hold defined values before the thread fills them
// in.
TAxisCoor TCutThreadControl::GetReturnPoint() const {
    TAxisCoor point{};
    thread_->GetReturnPoint(point);
    return point;
}
