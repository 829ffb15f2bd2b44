// The remote-monitoring link without its socket: the run-state record, the answers to the server's
// requests, the reconnect count and the picture of the Run screen as JPEG.
// Threads: the main thread only (FillRemoteRecord reads the cutting thread's thread-safe getters).
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QImage;
class QRect;
class QWidget;
class TCutThread;

constexpr uint16_t RemoteServerPort = 1011;
constexpr size_t RemoteRunStateSize = 168;
constexpr size_t RemoteChunkSize = 4096;
// Answers waiting for a server that does not read them: above this the link is closed.
constexpr size_t RemoteSendLimit = size_t(1) << 20;
// Ticks of the 100 ms system timer between two automatic connection attempts.
constexpr int RemoteReconnectTicks = 1000;

// The run state the server asks for with "GetCoorInfo"; encoded as 168 little-endian bytes.
struct TRemoteRunState {
    std::string FileName; // without folder; at most 30 bytes are sent
    bool CutInCorner = false;
    bool ArcIgnore = false;
    double OffRotateAngle = 0;
    double PathAngle = 0;
    uint8_t MirrorCode = 9;
    double PathScale = 1;
    bool CutForward = true;
    bool OffAngleOn = false;
    double PathLength = 0; // micrometres
    TAxisCoor Position{};
    double CutSpeed = 0;  // inches per minute
    double CutLength = 0; // micrometres
    int32_t RunMinutes = 0;
    int32_t SparkMinutes = 0;
    uint8_t RunState = 0;
};
using TRemoteRunBytes = std::array<uint8_t, RemoteRunStateSize>;

// The record written field by field; the reserved bytes are zero.
TRemoteRunBytes EncodeRemoteRunState(const TRemoteRunState &state);
// 0 no cut; 1 generator on, or a move-only job; 2 a full cut with the generator off.
uint8_t RunStateCode(bool cutRunning, bool generatorOn, int cutType);
// The record from the machine's state and the running cut (`cut` may be null). The cut speed is the
// thread's last measured value: the Run page's speed interval is not restarted.
void FillRemoteRecord(TRemoteRunState &state, const TCutThread *cut, double pathLength);

// Where a transfer takes its bytes from; each false when there is nothing to send.
struct TRemoteSources {
    std::function<bool(std::string &bytes)> LoadCutInfo;    // "Note\CutInfo.dat"
    std::function<bool(std::string &bytes)> MakeScreenshot; // the JPEG of "Temp\Client.jpg"
    std::function<TRemoteRunBytes()> RunState;
};

// One server's requests: "InfoStart", "GetCoorInfo", "GetScreen" when idle; "Next" and "Stop"
// while a file is sent; any other text during a transfer ends it and is echoed.
class TRemoteTransfer {
public:
    enum : uint8_t { tsIdle = 0, tsScreen = 1, tsCutInfo = 3 };
    // The bytes to send for one received text (empty: nothing is sent).
    std::string HandleRemoteRequest(std::string_view request, const TRemoteSources &sources);
    void ResetRemoteTransfer() { state_ = tsIdle; }
    uint8_t State() const { return state_; }

private:
    std::string nextChunk();
    void clearStream();

    uint8_t state_ = tsIdle;
    std::string stream_;
    size_t position_ = 0;
};

// The automatic reconnect: true on the tick at which the link is to be opened.
class TRemoteReconnect {
public:
    bool Tick(bool autoLink, bool socketActive);
    int Counter() const { return counter_; }

private:
    int counter_ = 0;
};

// JPEG of an image (baseline, the given quality); false when libjpeg refused it.
bool EncodeJpeg(const QImage &image, int quality, std::string &bytes);
// The rectangle (left, top)-(right, bottom) of the widget's own painting, saved as JPEG of quality
// 100: nothing of another window can be in it.
bool GrabScreenJpeg(QWidget *widget, int left, int top, int right, int bottom, const std::string &fileName);
// A black 200 x 200 JPEG.
bool WriteBlankJpeg(const std::string &fileName);
// The Run screen's picture while it shows a running cut, else the black one.
bool MakeRemoteScreenshot(QWidget *mainWindow, bool runViewShown, const std::string &fileName);
