// The remote-monitoring link against a local server on loopback, its request handling alone, and
// the network dialog.
#include "common/FullDisk.h"
#include "mainwindow/MainFrmFixture.h"

#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/setup/NetSetUnit.h"
#include "mainwindow/setup/SocketDef.h"
#include "platform/ByteStream.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

#include <cstring>

namespace {

// An empty cutInfo leaves LoadCutInfo unset, which stands for a machine without a cut record. The
// lambdas hold copies of the texts, so the sources stay valid after the arguments are gone.
TRemoteSources fileSources(const std::string &cutInfo, const std::string &picture) {
    TRemoteSources s;
    if (!cutInfo.empty())
        s.LoadCutInfo = [cutInfo](std::string &bytes) {
            bytes = cutInfo;
            return true;
        };
    s.MakeScreenshot = [picture](std::string &bytes) {
        bytes = picture;
        return true;
    };
    s.RunState = [] { return EncodeRemoteRunState(TRemoteRunState{}); };
    return s;
}

TEST(SocketDef, TransfersGoInChunksOf4096AndEndWithStopOrAnyOtherText) {
    struct Step {
        const char *request;
        size_t answer; // bytes sent; SIZE_MAX: the request echoed
        // State expected after the request: 0 idle, 1 while a screenshot is sent, 3 while the cut
        // record is sent.
        uint8_t state;
    };
    struct Case {
        size_t fileSize;
        std::vector<Step> steps;
    } cases[] = {
        // Exactly 4096 bytes: the first chunk is the whole file, then nothing.
        {4096, {{"InfoStart", 4096, 3}, {"Next", 0, 3}, {"Next", 0, 3}, {"Stop", 0, 0}}},
        {4097, {{"InfoStart", 4096, 3}, {"Next", 1, 3}, {"Next", 0, 3}, {"Stop", 0, 0}}},
        {9000, {{"GetScreen", 4096, 1}, {"Next", 4096, 1}, {"Next", 808, 1}, {"Next", 0, 1}, {"Stop", 0, 0}}},
        // Idle: "Next", "Stop", other texts and requests in another case are ignored.
        {10, {{"Next", 0, 0}, {"Stop", 0, 0}, {"hello", 0, 0}, {"infostart", 0, 0}, {"GetCoorInfo", 168, 0}}},
        // Any other text during a transfer is echoed and ends it; so do merged requests.
        {10, {{"GetScreen", 10, 1}, {"Hello there", SIZE_MAX, 0}, {"Next", 0, 0}}},
        {10, {{"InfoStart", 10, 3}, {"NextNext", SIZE_MAX, 0}}},
    };
    for (const Case &c : cases) {
        std::string file(c.fileSize, '\0');
        for (size_t i = 0; i < file.size(); ++i)
            file[i] = char(i * 7 + 1);
        const TRemoteSources sources = fileSources(file, file);
        // One transfer object serves all steps of a case, because it carries the state and the
        // place in the file from one request to the next.
        TRemoteTransfer transfer;
        // Offset of the next expected byte. For 9000 bytes it goes 0, 4096, 8192, 9000, and the
        // last piece is 9000 - 8192 = 808.
        size_t sent = 0;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(std::to_string(c.fileSize) + " " + step.request);
            const std::string answer = transfer.HandleRemoteRequest(step.request, sources);
            if (step.answer == SIZE_MAX) {
                EXPECT_EQ(answer, step.request);
            } else {
                ASSERT_EQ(answer.size(), step.answer);
                // Only pieces of a file are compared and counted. The run state record and the
                // answers that leave the link idle are no part of the file.
                if (answer.size() != RemoteRunStateSize && step.state != 0) {
                    EXPECT_EQ(answer, file.substr(sent, answer.size()));
                    sent += answer.size();
                }
            }
            EXPECT_EQ(transfer.State(), step.state);
        }
    }
}

TEST(SocketDef, InfoStartWithoutTheFileSendsNothingAndStaysIdle) {
    TRemoteTransfer transfer;
    // Without a cut record there is no error text: the answer is empty and no transfer begins, so
    // a following "Next" would be ignored too.
    EXPECT_EQ(transfer.HandleRemoteRequest("InfoStart", fileSources("", "x")), "");
    EXPECT_EQ(transfer.State(), 0);
}

// The record is 168 bytes, with each double on a multiple of 8. The skips below are the gaps this
// leaves, so moving a field shifts everything behind it for the server.
TEST(SocketDef, RunStateRecordIsWrittenFieldByField) {
    TRemoteRunState s;
    // Only 30 characters fit: the length byte must say 30 and not 40, or a reader would run into
    // the flags behind the name.
    s.FileName = std::string(40, 'N'); // more than the field holds
    s.CutInCorner = true;
    s.OffRotateAngle = 1.5;
    s.PathAngle = -30;
    s.MirrorCode = 6;
    s.PathScale = 2;
    s.CutForward = false;
    s.OffAngleOn = true;
    s.PathLength = 123456;
    s.Position = MakeAxisCoor(1, -2, 3, -4, 5);
    s.CutSpeed = 0.25;
    s.CutLength = 789;
    s.RunMinutes = 61;
    s.SparkMinutes = 59;
    s.RunState = 2;
    const TRemoteRunBytes b = EncodeRemoteRunState(s);
    const std::string bytes(reinterpret_cast<const char *>(b.data()), b.size());
    TByteReader r(bytes);
    // 31 zero bytes lead the record. The length of the name follows at offset 31 and its
    // characters fill 32 to 61.
    ASSERT_TRUE(r.Skip(31));
    uint8_t byte = 0;
    r.ReadByte(byte);
    EXPECT_EQ(byte, 30);
    EXPECT_EQ(bytes.substr(32, 30), std::string(30, 'N'));
    ASSERT_TRUE(r.Skip(30));
    // The three helpers advance the same reader, so the checks below must stay in the order of the
    // fields.
    const auto nextByte = [&r] {
        uint8_t v = 0;
        r.ReadByte(v);
        return v;
    };
    const auto nextDouble = [&r] {
        double v = 0;
        r.ReadDouble(v);
        return v;
    };
    const auto nextInt = [&r] {
        int32_t v = 0;
        r.ReadInt32(v);
        return v;
    };
    EXPECT_EQ(nextByte(), 1);
    // Offset 63 stays 0 and fills up to the first double at 64.
    EXPECT_EQ(nextByte(), 0);
    EXPECT_EQ(nextDouble(), 1.5);
    EXPECT_EQ(nextDouble(), -30);
    EXPECT_EQ(nextByte(), 6);
    // The mirror code is one byte at offset 80, so 7 bytes are passed over to reach the scale at
    // 88.
    ASSERT_TRUE(r.Skip(7));
    EXPECT_EQ(nextDouble(), 2);
    EXPECT_EQ(nextByte(), 0);
    EXPECT_EQ(nextByte(), 1);
    // Two flags at 96 and 97, then 6 unused bytes before the path length at 104.
    ASSERT_TRUE(r.Skip(6));
    EXPECT_EQ(nextDouble(), 123456);
    for (int32_t v : {1, -2, 3, -4, 5})
        EXPECT_EQ(nextInt(), v);
    // Five 4-byte coordinates from 112 end at 132, and the speed begins at 136.
    ASSERT_TRUE(r.Skip(4));
    EXPECT_EQ(nextDouble(), 0.25);
    EXPECT_EQ(nextDouble(), 789);
    EXPECT_EQ(nextInt(), 61);
    EXPECT_EQ(nextInt(), 59);
    EXPECT_EQ(nextByte(), 2);
    // The run state at offset 160 is the last value; 7 bytes fill the record from 161 up to 168.
    EXPECT_EQ(r.Remaining(), 7u);
    EXPECT_EQ(bytes.substr(0, 31), std::string(31, '\0'));
}

// Without a running cut the code is 0, whatever the rest says. With one it is 1, and it becomes 2
// only when the second argument is false and the third is not 0.
TEST(SocketDef, RunStateCodeFollowsTheCutAndTheGenerator) {
    EXPECT_EQ(RunStateCode(false, true, 1), 0);
    EXPECT_EQ(RunStateCode(true, true, 1), 1);
    EXPECT_EQ(RunStateCode(true, false, 0), 1);
    EXPECT_EQ(RunStateCode(true, false, 1), 2);
}

TEST(SocketDef, ReconnectOpensEvery1000TicksOnlyWithAutoLinkAndWhileDown) {
    TRemoteReconnect r;
    // This makes 999 ticks, one short of the limit, so the next call is the first that may open
    // the link.
    for (int i = 1; i < RemoteReconnectTicks; ++i)
        ASSERT_FALSE(r.Tick(true, false));
    EXPECT_TRUE(r.Tick(true, false));
    // The count starts over as soon as an attempt is due, so the next one comes a full 1000 ticks
    // later and not on the following tick.
    EXPECT_EQ(r.Counter(), 0);
    // Both reasons not to connect take turns for 3000 rounds: AutoLink off with the link down, and
    // AutoLink on with the link up.
    for (int i = 0; i < 3 * RemoteReconnectTicks; ++i) {
        ASSERT_FALSE(r.Tick(false, false));
        ASSERT_FALSE(r.Tick(true, true));
    }
}

// A real server on loopback plays the monitoring side: StartWindow points the window at it, Accept
// takes the connection, and Ask then sends requests through peer. The window must connect, by
// click or by ticks, before Accept is called.
class RemoteLinkTest : public MainFrmTest {
protected:
    void SetUp() override {
        MainFrmTest::SetUp();
        // Port 0 lets the system choose a free port, so test runs at the same time do not collide.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    void TearDown() override {
        // The connection goes before the window is torn down. A test that deletes it earlier must
        // set it to null, which makes this delete harmless.
        delete peer;
        MainFrmTest::TearDown();
    }
    void StartWindow(const std::string &extra = "") {
        WriteIni(true, extra);
        Start();
        // Set after Start, so that these values replace what the window loaded from the ini.
        frm->RemoteAddress = "127.0.0.1";
        frm->RemotePort = server.serverPort();
        // Some requests get no answer, so the only sign that one arrived is readyRead on the
        // window's socket. Ask waits for this count to rise.
        QObject::connect(frm->ClientSocket1, &QTcpSocket::readyRead, frm.get(), [this] { ++reads; });
    }
    // The server takes the window's connection.
    void Accept() {
        ASSERT_TRUE(TurnUntil([this] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
        // The server can hold the connection before the window has heard of it, so both ends are
        // awaited.
        ASSERT_TRUE(
            TurnUntil([this] { return frm->ClientSocket1->state() == QAbstractSocket::ConnectedState; }));
    }
    // Sends one request, waits until the window has read it and then for `expect` bytes; what came.
    std::string Ask(const std::string &request, size_t expect) {
        // Taken before the write, otherwise a request read at once would be missed and the wait
        // would run out.
        const int before = reads;
        peer->write(request.data(), qint64(request.size()));
        peer->flush();
        EXPECT_TRUE(TurnUntil([&] { return reads > before; })) << request;
        // With 0 expected there is nothing to wait for, but bytes that are there all the same are
        // returned and make the comparison fail.
        if (expect > 0) {
            EXPECT_TRUE(TurnUntil([&] { return size_t(peer->bytesAvailable()) >= expect; })) << request;
        }
        const QByteArray data = peer->readAll();
        return std::string(data.constData(), size_t(data.size()));
    }
    void ShowPage(int page) {
        frm->MainWinPageControl->SetActivePage(frm->MainWinPageControl->Sheet(page));
        // The run page has sheets of its own, and sheet 2 is chosen whichever main page is shown.
        frm->RunWinPageControl->SetActivePage(frm->RunWinPageControl->Sheet(2));
    }
    // A whole file transfer: the first request, then "Next" until the file's size came.
    std::string Fetch(const std::string &first, size_t fileSize) {
        // No piece is larger than a chunk, and the last is only the rest: 5096 bytes are awaited
        // as 4096 and then 1000.
        std::string got = Ask(first, std::min(fileSize, RemoteChunkSize));
        while (got.size() < fileSize) {
            const std::string chunk = Ask("Next", std::min(fileSize - got.size(), RemoteChunkSize));
            // An empty answer means that nothing more will come; without this the loop would ask
            // forever.
            if (chunk.empty())
                break;
            got += chunk;
        }
        return got;
    }

    QTcpServer server;
    // Null until Accept; the server's end of the link, through which the requests are written and
    // the answers read.
    QTcpSocket *peer = nullptr;
    int reads = 0;
};

TEST_F(RemoteLinkTest, RunStateWithoutACutHoldsThePositionAndNoFile) {
    StartWindow();
    frm->NetokImageClick();
    Accept();
    EXPECT_EQ(WidgetColor(frm->NetShape), VclColor(0x00FF00));
    const std::string record = Ask("GetCoorInfo", RemoteRunStateSize);
    ASSERT_EQ(record.size(), RemoteRunStateSize);
    // A name length of 0 at offset 31 and a run state of 0 at 160 say that no file is loaded and
    // no cut runs.
    EXPECT_EQ(record[31], '\0');
    EXPECT_EQ(record[160], '\0');
    TByteReader r(record);
    // The position starts at offset 112, after the name, the flags and the path values.
    ASSERT_TRUE(r.Skip(112));
    for (int32_t expected : {100000, 150000, 0, 0, 0}) {
        int32_t v = -1;
        r.ReadInt32(v);
        EXPECT_EQ(v, expected);
    }
    // These are the offsets of path length, speed and cut length, which must be 0 without a cut.
    for (size_t offset : {104, 136, 144}) {
        double v = -1;
        std::memcpy(&v, record.data() + offset, sizeof v);
        EXPECT_EQ(v, 0.0) << offset;
    }
    // The run state is a single answer and opens no transfer, so no "Stop" is needed after it.
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);

    // The operator's click closes it.
    frm->NetokImageClick();
    // The same click toggles the link: it connected above and closes here, and the indicator turns
    // from green to grey.
    EXPECT_FALSE(frm->RemoteLinkActive());
    EXPECT_EQ(WidgetColor(frm->NetShape), VclColor(0x808080));
}

TEST_F(RemoteLinkTest, CutRecordsGoInChunksAndIdleRequestsAreIgnored) {
    StartWindow();
    frm->NetokImageClick();
    Accept();
    // No record file yet: nothing, and the link stays idle.
    EXPECT_EQ(Ask("InfoStart", 0), "");
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);
    EXPECT_EQ(Ask("Next", 0), "");
    EXPECT_EQ(Ask("Stop", 0), "");
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);

    std::string file(4096 + 1000, '\0');
    // The pattern repeats every 251 bytes, which does not divide 4096. The second piece therefore
    // starts at value 80, and the first piece sent twice would be noticed.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = char(i % 251);
    // The window is already running, so the record must be read when "InfoStart" comes and not at
    // the start.
    folder.Write("Note/CutInfo.dat", file);
    EXPECT_EQ(Ask("InfoStart", 4096), file.substr(0, 4096));
    EXPECT_EQ(frm->RemoteTransfer.State(), 3);
    EXPECT_EQ(Ask("Next", 1000), file.substr(4096));
    // The file has been sent in full, yet the transfer stays open with empty answers until "Stop"
    // ends it.
    EXPECT_EQ(Ask("Next", 0), "");
    EXPECT_EQ(Ask("Stop", 0), "");
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);
    // Nothing stray came in between: the next answer is the record alone.
    EXPECT_EQ(Ask("GetCoorInfo", RemoteRunStateSize).size(), RemoteRunStateSize);
}

// A server that keeps asking for the next piece but reads none: the answers wait in the window until
// they would pass the bound, and then the link is closed, shown down and logged.
TEST_F(RemoteLinkTest, AServerThatReadsNoAnswersLosesTheLinkAtTheBound) {
    StartWindow();
    frm->NetokImageClick();
    Accept();
    // The server takes only a little into its own buffer, and small buffers in the system, so that
    // the answers soon wait in the window itself.
    peer->setReadBufferSize(4096);
    peer->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    frm->ClientSocket1->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    // 8 MiB are 2048 chunks. "InfoStart" takes the first, so the file outlasts nearly all of the
    // 2048 rounds below and the waiting bytes can grow up to the bound.
    folder.Write("Note/CutInfo.dat", std::string(size_t(8) << 20, 'r'));
    const auto send = [this](const char *request) {
        const int before = reads;
        peer->write(request);
        peer->flush();
        // Once the link is closed no further read comes, so the closing ends the wait as well.
        return TurnUntil([&] { return reads > before || !frm->RemoteLinkActive(); });
    };
    ASSERT_TRUE(send("InfoStart"));
    qint64 mostWaiting = 0;
    // The round limit keeps the test from running on if the bound does not take effect.
    for (int round = 0; round < 2048 && frm->RemoteLinkActive(); ++round) {
        ASSERT_TRUE(send("Next"));
        mostWaiting = std::max(mostWaiting, frm->ClientSocket1->bytesToWrite());
    }
    EXPECT_FALSE(frm->RemoteLinkActive());
    // Above half the limit shows that the link was not dropped too early; at most the limit shows
    // that the check comes before an answer is queued and not after.
    EXPECT_GT(mostWaiting, qint64(RemoteSendLimit / 2));
    EXPECT_LE(mostWaiting, qint64(RemoteSendLimit));
    EXPECT_EQ(WidgetColor(frm->NetShape), VclColor(0x808080));
    // The closed link must also forget the unfinished transfer, or the next connection would begin
    // in the middle of the old file.
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);
    const std::vector<std::string> log = GetEventLog();
    // Only the beginning is compared, so further text in the log line does not matter.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &line) {
        return line.rfind("net : Monitoring server reads no answers, link closed", 0) == 0;
    }));
}

TEST_F(RemoteLinkTest, ScreenAwayFromTheRunPageIsBlackAndOtherTextIsEchoed) {
    StartWindow();
    frm->NetokImageClick();
    Accept();
    // A running cut, but another page shown.
    ShowPage(pgMoveWin);
    SetCutRunning(true);
    // The picture is taken only when a cut runs and the run page is shown; a running cut alone is
    // not enough.
    EXPECT_FALSE(frm->RemoteRunViewShown());
    // The size of the JPEG is not known beforehand, so the test waits for one byte and takes what
    // has come.
    const std::string first = Ask("GetScreen", 1);
    SetCutRunning(false);
    ASSERT_FALSE(first.empty());
    // The window keeps the picture it sends in this file, which gives the test both the size and
    // the bytes to compare.
    const std::string jpeg = folder.Read("Temp/Client.jpg");
    ASSERT_FALSE(jpeg.empty());
    std::string got = first;
    while (got.size() < jpeg.size())
        got += Ask("Next", std::min(jpeg.size() - got.size(), RemoteChunkSize));
    EXPECT_EQ(got, jpeg);
    // The last byte does not end the transfer; the screenshot state stays until "Stop" or another
    // text.
    EXPECT_EQ(frm->RemoteTransfer.State(), 1);
    const QImage picture =
        QImage::fromData(reinterpret_cast<const uchar *>(got.data()), int(got.size()), "JPG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(200, 200));
    // JPEG is lossy, so black may come back slightly off, and a grey level up to 2 passes.
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 100), QPoint(199, 199)})
        EXPECT_LE(qGray(picture.pixel(p)), 2);

    // Text outside the protocol comes back unchanged, here 8 bytes, and ends the open transfer
    // without a "Stop".
    EXPECT_EQ(Ask("What now", 8), "What now");
    EXPECT_EQ(frm->RemoteTransfer.State(), 0);
}

TEST_F(RemoteLinkTest, ScreenOfARunningCutIsTheRunViewOfTheWindow) {
    StartWindow();
    // The picture is cut from the window, so its size of 565 by 524 checked below holds only for a
    // fixed window size.
    frm->resize(1024, 768);
    frm->NetokImageClick();
    Accept();
    ShowPage(pgRunWin);
    SetCutRunning(true);
    ASSERT_TRUE(frm->RemoteRunViewShown());
    const std::string first = Ask("GetScreen", 1);
    SetCutRunning(false);
    const std::string jpeg = folder.Read("Temp/Client.jpg");
    // "GetScreen" has already been sent, so Fetch starts with "Next" for the rest. When everything
    // came at once it is left out, because waiting for more bytes would fail.
    const std::string got =
        first + (jpeg.size() > first.size() ? Fetch("Next", jpeg.size() - first.size()) : "");
    EXPECT_EQ(got, jpeg);
    const QImage picture =
        QImage::fromData(reinterpret_cast<const uchar *>(jpeg.data()), int(jpeg.size()), "JPG");
    EXPECT_EQ(picture.size(), QSize(565, 524));
    EXPECT_EQ(Ask("Stop", 0), "");
}

TEST_F(RemoteLinkTest, AutoLinkOpensTheLinkAfter1000TicksAndNotWithoutIt) {
    StartWindow();
    SetAutoLink(false);
    // Half as many again as an attempt needs, so the time has surely passed and only the switch
    // holds the link back.
    Ticks(1500);
    EXPECT_FALSE(frm->RemoteLinkActive());
    SetAutoLink(true);
    // The 1500 ticks without AutoLink must not have counted: 999 more still open nothing, and the
    // one after that does.
    Ticks(RemoteReconnectTicks - 1);
    EXPECT_FALSE(frm->RemoteLinkActive());
    Ticks(1);
    EXPECT_TRUE(frm->RemoteLinkActive());
    Accept();
    // A lost link without AutoLink stays lost.
    SetAutoLink(false);
    // Deleting the socket closes the connection as a vanished server would. The pointer is then
    // cleared because TearDown deletes it again.
    delete peer;
    peer = nullptr;
    ASSERT_TRUE(TurnUntil([this] { return !frm->RemoteLinkActive(); }));
    EXPECT_EQ(WidgetColor(frm->NetShape), VclColor(0x808080));
    Ticks(1500);
    EXPECT_FALSE(frm->RemoteLinkActive());
}

TEST_F(RemoteLinkTest, NoAddressConnectsNothing) {
    StartWindow();
    frm->RemoteAddress.clear();
    // Loads the address from the ini again. None is stored there, so it stays empty.
    frm->LoadMachineAddress();
    EXPECT_EQ(frm->RemoteAddress, "");
    SetAutoLink(true);
    // The attempt is due now, but without an address it ends silently; only the click below tells
    // the operator.
    Ticks(RemoteReconnectTicks);
    EXPECT_TRUE(warnings.empty());
    frm->NetokImageClick();
    EXPECT_FALSE(frm->RemoteLinkActive());
    EXPECT_EQ(warnings, std::vector<std::string>{RemoteLinkFailedText("no server address is set (Monitor)")});
}

// NET answers the operator's click: an address the link cannot read, and a server that refuses,
// are said; the automatic reconnection tries the same silently.
TEST_F(RemoteLinkTest, ALinkThatCannotBeMadeIsSaidOnTheOperatorsClickOnly) {
    StartWindow();
    // Text that is no address is refused before any connection is tried, so the warning is there
    // right after the click.
    frm->RemoteAddress = "999.1.1.1abc";
    frm->NetokImageClick();
    EXPECT_FALSE(frm->RemoteLinkActive());
    EXPECT_EQ(warnings, std::vector<std::string>{
                            RemoteLinkFailedText("'999.1.1.1abc' is no IP address (such as 192.168.1.10)")});

    // A port where no server listens refuses the link.
    warnings.clear();
    frm->RemoteAddress = "127.0.0.1";
    // Read while the server still listens, since a closed server has no port to give.
    frm->RemotePort = server.serverPort();
    server.close();
    frm->NetokImageClick();
    // A refusal comes back from the network later, so events must run until the warning appears.
    ASSERT_TRUE(TurnUntil([this] { return !warnings.empty(); }));
    ASSERT_EQ(warnings.size(), 1u);
    // The system's own error text follows the address and differs between machines, so only the
    // beginning is fixed.
    EXPECT_EQ(warnings[0].rfind(RemoteLinkFailedText("127.0.0.1: "), 0), 0u) << warnings[0];
    EXPECT_FALSE(frm->RemoteLinkActive());
    EXPECT_EQ(WidgetColor(frm->NetShape), VclColor(0x808080));

    warnings.clear();
    // Silence proves nothing unless an attempt was made and failed, so the socket's errors are
    // counted.
    int errors = 0;
    QObject::connect(frm->ClientSocket1, &QTcpSocket::errorOccurred, frm.get(), [&errors] { ++errors; });
    SetAutoLink(true);
    Ticks(RemoteReconnectTicks);
    ASSERT_TRUE(TurnUntil([&errors] { return errors > 0; }));
    // One more round of events gives a warning that was merely delayed the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm->RemoteLinkActive());
    EXPECT_TRUE(warnings.empty());
}

// The server address field: what Save answers and what it stores, for each kind of text.
TEST_F(RemoteLinkTest, TheServerAddressIsCheckedOnSave) {
    struct Case {
        std::string typed, warning, stored;
    };
    const std::string longText(255, '9');
    // Blanks around an address are dropped, and an empty field is accepted. Four plain numbers
    // with one above 255 get the range text, even if that number passes 32 bits. A leading zero, a
    // sign, or too few or too many parts count as no address.
    const Case cases[] = {
        {"192.168.1.10", "", "192.168.1.10"},
        {" 10.0.0.7 ", "", "10.0.0.7"},
        {"0.0.0.0", "", "0.0.0.0"},
        {"255.255.255.255", "", "255.255.255.255"},
        {"::1", "", "::1"},
        {"", "", ""},
        {"256.1.1.1", "'256.1.1.1' is out of range (0.0.0.0 .. 255.255.255.255)", "10.0.0.5"},
        {"999.1.1.1", "'999.1.1.1' is out of range (0.0.0.0 .. 255.255.255.255)", "10.0.0.5"},
        {"1.1.1.99999999999", "'1.1.1.99999999999' is out of range (0.0.0.0 .. 255.255.255.255)", "10.0.0.5"},
        {"999.1.1.1abc", "'999.1.1.1abc' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {"abc", "'abc' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {"10.1", "'10.1' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {"010.1.1.1", "'010.1.1.1' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {"1.2.3.4.5", "'1.2.3.4.5' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {"-1.2.3.4", "'-1.2.3.4' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
        {longText, "'" + longText + "' is no IP address (such as 192.168.1.10)", "10.0.0.5"},
    };
    StartWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        WriteIni(true, "[Net]\nMachAddr=10.0.0.5\n");
        TNetSetWin win(frm.get());
        std::vector<std::string> shown;
        win.WarningBox = [&shown](const std::string &text) { shown.push_back(text); };
        win.PasswordEdit->setText("ROVADE");
        // Save is off until the password is accepted, so every round has to unlock it first.
        QTest::keyClick(win.PasswordEdit, Qt::Key_Return);
        win.Edit1->setText(QString::fromStdString(c.typed));
        QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(Key("Net", "MachAddr"), c.stored);
        if (c.warning.empty()) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(win.result(), QDialog::Accepted);
            EXPECT_EQ(win.Address, c.stored);
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{c.warning});
            // A QDialog that has not finished reports 0, the same value as Rejected, so this means
            // Save did not end it.
            EXPECT_EQ(win.result(), QDialog::Rejected); // still open
            EXPECT_EQ(win.Address, "");
            EXPECT_EQ(win.Edit1->text().toStdString(), c.typed); // kept for correction
            // The focus goes back to the field so that the operator can correct the text at once.
            EXPECT_EQ(win.focusWidget(), win.Edit1);
        }
    }
}

TEST_F(RemoteLinkTest, ALinkThatComesUpWhileTheNetworkDialogIsOpenTakesSaveAway) {
    StartWindow("[Net]\nMachAddr=127.0.0.1\n");
    // The starting values are the opposite of those expected, so the test fails if the timer's
    // code does not run.
    bool before = false, after = true, check = true;
    // NetSetDialog blocks until the dialog closes, so the steps are queued beforehand and run
    // inside the dialog's own event loop.
    QTimer::singleShot(0, frm.get(), [&] {
        auto *win = dynamic_cast<TNetSetWin *>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        win->PasswordEdit->setText("ROVADE");
        QTest::keyClick(win->PasswordEdit, Qt::Key_Return);
        before = win->SaveBtn->isEnabled();
        // AutoLink or a click on the indicator opens the link meanwhile.
        frm->NetokImageClick();
        Accept();
        // The dialog was opened with the link down and has to notice the change by itself while it
        // is open.
        TurnUntil([win] { return !win->SaveBtn->isEnabled(); });
        after = win->SaveBtn->isEnabled();
        check = win->BtnCheck->isEnabled();
        // Ends the modal loop; without it the call below would not return.
        win->ExitBtn->click();
    });
    std::string address;
    EXPECT_FALSE(frm->NetSetDialog(false, address));
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_FALSE(check);
}

TEST_F(RemoteLinkTest, NetworkDialogSavesOnlyAfterTheSetupPasswordAndNeverWhileConnected) {
    StartWindow("[Net]\nMachAddr=10.0.0.5\n");
    {
        // The block ends this dialog before the next one opens, so the later modal search cannot
        // meet it.
        TNetSetWin win(frm.get());
        EXPECT_EQ(win.Edit1->text(), "10.0.0.5");
        EXPECT_FALSE(win.SaveBtn->isEnabled());
        win.PasswordEdit->setText("wrong");
        QTest::mouseClick(win.BtnCheck, Qt::LeftButton);
        EXPECT_FALSE(win.SaveBtn->isEnabled());
        // The setup password, typed in any case, then Enter.
        win.PasswordEdit->setText("rovade");
        QTest::keyClick(win.PasswordEdit, Qt::Key_Return);
        EXPECT_TRUE(win.SaveBtn->isEnabled());
        // The blanks must be gone both in the stored key and in win.Address, which the caller
        // takes over.
        win.Edit1->setText(" 127.0.0.1 ");
        win.CheckBox1->setChecked(true);
        QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(win.result(), QDialog::Accepted);
        EXPECT_EQ(win.Address, "127.0.0.1");
        EXPECT_EQ(Key("Net", "MachAddr"), "127.0.0.1");
        EXPECT_TRUE(GetAutoLink());
    }
    // While connected the password cannot be checked, so Save stays off.
    frm->NetokImageClick();
    Accept();
    bool checkEnabled = true, saveEnabled = true;
    QTimer::singleShot(0, frm.get(), [&] {
        auto *win = dynamic_cast<TNetSetWin *>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        checkEnabled = win->BtnCheck->isEnabled();
        // Enter in the password field is tried as well, because it must not get past the disabled
        // check button.
        win->PasswordEdit->setText("ROVADE");
        QTest::keyClick(win->PasswordEdit, Qt::Key_Return);
        saveEnabled = win->SaveBtn->isEnabled();
        win->ExitBtn->click();
    });
    // Starts filled to show that leaving without a save empties the address, so the caller must
    // look at the result before using it.
    std::string address = "old";
    EXPECT_FALSE(ShowNetSetWin(frm->RemoteLinkActive(), address, frm.get()));
    EXPECT_FALSE(checkEnabled);
    EXPECT_FALSE(saveEnabled);
    EXPECT_EQ(address, "");

    // Monitor: a saved address becomes the link's address, the link is not reopened.
    frm->NetSetDialog = [](bool, std::string &a) {
        a = "192.168.1.9";
        return true;
    };
    // The stub plays a successful save. Its address reaches RemoteAddress, while the open link
    // goes on with the old one until it is made again.
    frm->NetViewBtnClick();
    EXPECT_EQ(frm->RemoteAddress, "192.168.1.9");
}

// Save on a full disk says so and takes nothing: the dialog stays with the typed address and the
// switch, the stored address and the automatic connection stay as they were.
TEST_F(RemoteLinkTest, ANetworkSaveThatCannotBeWrittenIsSaidAndKeepsTheDialogWithItsEdits) {
    StartWindow("[Net]\nMachAddr=10.0.0.5\n");
    // A known starting value, so that a switch changed by the failed save would show.
    SetAutoLink(false);
    TNetSetWin win(frm.get());
    // Collects what this dialog says and hides the fixture's list of the same name, which belongs
    // to the main window.
    std::vector<std::string> warnings;
    win.WarningBox = [&warnings](const std::string &text) { warnings.push_back(text); };
    win.PasswordEdit->setText("ROVADE");
    QTest::keyClick(win.PasswordEdit, Qt::Key_Return);
    ASSERT_TRUE(win.SaveBtn->isEnabled());
    win.Edit1->setText("127.0.0.1");
    win.CheckBox1->setChecked(true);
    {
        // The disk counts as full only while this object lives, so there is room again after the
        // closing brace.
        TFullDisk full;
        QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{CannotWriteFileText(ResolvePath("JQVidu.ini"))});
    EXPECT_EQ(win.result(), QDialog::Rejected); // not ended by Save
    EXPECT_EQ(win.Address, "");
    EXPECT_EQ(win.Edit1->text(), "127.0.0.1");
    EXPECT_TRUE(win.CheckBox1->isChecked());
    // Address and automatic connection go together: when the file cannot be written, neither may
    // change, or the window would act on a setting that was not saved.
    EXPECT_EQ(Key("Net", "MachAddr"), "10.0.0.5");
    EXPECT_FALSE(GetAutoLink());

    // With room again the same Save takes it.
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(win.Address, "127.0.0.1");
    EXPECT_EQ(Key("Net", "MachAddr"), "127.0.0.1");
    EXPECT_TRUE(GetAutoLink());
    // Still the one warning from the full disk; the second save added none.
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
