/*
 * Runs the I/O module controller over a pseudo-terminal, with a scripted peer or a libmodbus slave
 * answering from its own thread. Open returns before the traffic is done: a worker sends the
 * probes and then switches 32 outputs off. Tests therefore call WaitExchanges before they look at
 * Answered, and wait for the peer's count before they look at its coils. Two tests put in a held
 * clock to show that pauses fall on the worker and not on the caller.
 */
#include "machine/AutoControllerUnit.h"

#include "machine/LogUnit.h"
#include "platform/Clock.h"

#include "common/Eventually.h"
#include "common/HeldClockSteps.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Room for the CRC is made first, because AppendCrc16 writes behind the length it is given. A
// 6-byte request becomes an 8-byte frame.
TBytes withCrc(TBytes frame) {
    frame.resize(frame.size() + 2);
    TAutoController::AppendCrc16(frame.data(), int(frame.size() - 2));
    return frame;
}

// Reads what the master side holds within a short bound.
TBytes drain(int fd, int waitMs = 100) {
    TBytes out;
    pollfd p{fd, POLLIN, 0};
    // The full bound applies to the first bytes; after that a gap of 20 ms ends the reading. A
    // silent line gives an empty vector.
    while (poll(&p, 1, waitMs) == 1 && (p.revents & POLLIN)) {
        uint8_t buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
        waitMs = 20;
    }
    return out;
}

// A pseudo-terminal as the module's serial line: the controller opens the slave side as COM1, the
// peer talks on the master side.
class AutoControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slaveName = name;
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + slaveName + "\n[System]\nQP32Com=1\n");
        // The event log outlives a single test, so older lines are dropped before logHas searches
        // for new ones.
        ClearEventLog();
    }
    // Runs after the test body's objects are gone, so the peer threads that use master have been
    // joined before it is closed.
    void TearDown() override {
        close(slave);
        close(master);
    }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    // The slave descriptor stays open for the whole test because, on Linux, reading the master
    // side fails once no slave is open.
    int master = -1, slave = -1;
    std::string slaveName;
};

// A peer that records each 8-byte request and answers it with whatever the script gives (nothing =
// silence).
class TRawPeer {
public:
    using TScript = std::function<TBytes(const TBytes &request)>;
    TRawPeer(int fd, TScript script) : fd_(fd), script_(std::move(script)), thread_([this] { run(); }) {}
    // The thread sees the flag within about 20 ms, the bound of its poll. Scripts run on that
    // thread, so whatever they capture by reference must outlive the peer.
    ~TRawPeer() {
        stop_ = true;
        thread_.join();
    }
    // The bytes received so far, once there are at least n of them (bounded wait).
    TBytes Received(size_t n) {
        std::unique_lock lock(mutex_);
        // A timeout is not reported here: the caller gets what has come, and its own comparison
        // shows the missing bytes.
        changed_.wait_for(lock, WaitBound, [&] { return received_.size() >= n; });
        return received_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        received_.clear();
    }

private:
    void run() {
        TBytes request;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1)
                continue;
            uint8_t b;
            if (read(fd_, &b, 1) == 1) {
                std::lock_guard lock(mutex_);
                received_.push_back(b);
                request.push_back(b);
                changed_.notify_all();
            }
            // Requests are told apart by length alone: functions 4, 5 and 6 as used here take 8
            // bytes, made up of address, function, two 16-bit values and CRC. A lost byte would
            // shift the requests after it.
            if (request.size() == 8) {
                const TBytes reply = script_(request);
                if (!reply.empty() && write(fd_, reply.data(), reply.size()) != ssize_t(reply.size()))
                    ADD_FAILURE() << "peer write failed";
                request.clear();
            }
        }
    }
    int fd_;
    TScript script_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TBytes received_;
    std::atomic<bool> stop_{false};
    // Declared last, so that the mutex, the script and the stop flag exist before the thread
    // starts to use them.
    std::thread thread_;
};

// A real Modbus RTU slave (libmodbus) on the master side of the pseudo-terminal.
class TModbusSlave {
public:
    TModbusSlave(int fd, const std::string &deviceName, int holdingRegisters) {
        // The context does not open the device itself: modbus_set_socket hands it the master
        // descriptor, so no modbus_connect is needed.
        ctx_ = modbus_new_rtu(deviceName.c_str(), 9600, 'N', 8, 1);
        modbus_set_slave(ctx_, 1);
        modbus_set_socket(ctx_, fd);
        // 32 coils, no discrete inputs, and 32 input registers. The number of holding registers
        // decides which probe is accepted, since a write beyond them draws an exception reply.
        map_ = modbus_mapping_new(32, 0, holdingRegisters, 32);
        for (int n = 0; n < 32; ++n)
            map_->tab_input_registers[n] = uint16_t(0xA500 + 3 * n); // high byte must be ignored
        thread_ = std::thread([this] { run(); });
    }
    ~TModbusSlave() {
        stop_ = true;
        thread_.join();
        modbus_mapping_free(map_);
        modbus_free(ctx_); // the descriptor belongs to the test
    }
    // Waits (bounded) until n requests in all were answered.
    bool WaitHandled(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, WaitBound, [&] { return handled_ >= n; });
    }
    int Handled() {
        std::lock_guard lock(mutex_);
        return handled_;
    }
    // Coil numbers start at 1 and the table at 0, so coil 32 is tab_bits[31]. Register takes the
    // address as sent.
    uint8_t Coil(int n) {
        std::lock_guard lock(mutex_);
        return map_->tab_bits[n - 1];
    }
    void SetCoil(int n, uint8_t on) {
        std::lock_guard lock(mutex_);
        map_->tab_bits[n - 1] = on;
    }
    uint16_t Register(int address) {
        std::lock_guard lock(mutex_);
        return map_->tab_registers[address];
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{modbus_get_socket(ctx_), POLLIN, 0};
            if (poll(&p, 1, 20) != 1)
                continue;
            uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            const int rc = modbus_receive(ctx_, query);
            if (rc > 0) {
                // Reply and count share one lock, so a test that has seen the count finds the coil
                // or register already changed. Refused requests count too. The receive stays
                // outside the lock because it can block.
                std::lock_guard lock(mutex_);
                modbus_reply(ctx_, query, rc, map_);
                ++handled_;
                changed_.notify_all();
            }
        }
    }
    modbus_t *ctx_ = nullptr;
    modbus_mapping_t *map_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int handled_ = 0;
    std::thread thread_;
};

bool logHas(const std::string &text) {
    for (const std::string &line : GetEventLog())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(AutoControllerCrc, KnownFramesAndBitReversal) {
    struct Case {
        TBytes data;
        uint8_t low, high;
    } cases[] = {
        {{0x01, 0x04, 0x00, 0x00, 0x00, 0x20}, 0xF1, 0xD2},
        {{0x01, 0x05, 0x00, 0x1F, 0xFF, 0x00}, 0xBD, 0xFC},
        {{0x01, 0x06, 0x01, 0x00, 0x00, 0x02}, 0x09, 0xF7},
        {{0x01, 0x06, 0x00, 0x51, 0x00, 0x01}, 0x19, 0xDB},
    };
    for (const Case &c : cases) {
        const TBytes framed = withCrc(c.data);
        EXPECT_EQ(framed[6], c.low);
        EXPECT_EQ(framed[7], c.high);
    }
    EXPECT_EQ(TAutoController::ReverseByteBits(0x01), 0x80);
    EXPECT_EQ(TAutoController::ReverseByteBits(0xA0), 0x05);
    // 0x8005 is the Modbus CRC polynomial; read from the other end its bits give 0xA001, the form
    // used when shifting right.
    EXPECT_EQ(TAutoController::ReverseWordBits(0x8005), 0xA001);
}

TEST_F(AutoControllerTest, SilentModuleGetsProbesAndAllOutputsOffThenNothingMore) {
    TRawPeer peer(master, [](const TBytes &) { return TBytes{}; });
    TAutoController io;
    ASSERT_TRUE(io.Open(1, folder.Path()));
    ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
    EXPECT_EQ(io.Answered, 0);
    // The first probe writes 2 to register 0x100; without an answer the second writes 1 to
    // register 0x51. With the coil writes that makes 16 + 32 * 8 = 272 bytes.
    TBytes expected = withCrc({0x01, 0x06, 0x01, 0x00, 0x00, 0x02});
    const TBytes probeB = withCrc({0x01, 0x06, 0x00, 0x51, 0x00, 0x01});
    expected.insert(expected.end(), probeB.begin(), probeB.end());
    for (int coil = 1; coil <= 32; ++coil) {
        const TBytes off = withCrc({0x01, 0x05, 0x00, uint8_t(coil - 1), 0x00, 0x00});
        expected.insert(expected.end(), off.begin(), off.end());
    }
    EXPECT_EQ(peer.Received(expected.size()), expected);
    peer.Clear();

    io.SetOutput1(true); // not answered: nothing goes out
    EXPECT_EQ(io.Output1, 0);
    EXPECT_FALSE(io.WriteCoil(0, true));
    EXPECT_FALSE(io.WriteCoil(33, true));
    EXPECT_EQ(io.ReadInput(0), -1);
    EXPECT_EQ(io.ReadInput(33), -1);
    // True means sent, not answered, as this peer is silent. Unlike SetOutput1, WriteCoil goes out
    // even though Answered is 0.
    EXPECT_TRUE(io.WriteCoil(32, true));
    EXPECT_EQ(io.ReadInput(1), -1);
    // Only the coil write and the read request went out.
    EXPECT_EQ(peer.Received(16), (TBytes{0x01, 0x05, 0x00, 0x1F, 0xFF, 0x00, 0xBD, 0xFC, //
                                         0x01, 0x04, 0x00, 0x00, 0x00, 0x20, 0xF1, 0xD2}));
}

TEST_F(AutoControllerTest, ModeZeroTouchesNoPort) {
    TAutoController io;
    EXPECT_FALSE(io.Open(0, folder.Path()));
    EXPECT_EQ(io.Port, nullptr);
    EXPECT_EQ(io.Mode, 0);
    EXPECT_TRUE(drain(master, 50).empty());
    EXPECT_EQ(io.ReadInput(1), -1);
    EXPECT_FALSE(io.WriteCoil(1, true));
}

TEST_F(AutoControllerTest, PortHeldByThePendantFailsAndIsLoggedButCoordinatesStillLoad) {
    folder.Write("IoModule/coor.ini", "[PutMCoor]\nX=100\nY=-200\nU=3\nV=4\n[CutStartCoor]\nX=7\nV=-9\n");
    TComPort pendant;
    ASSERT_TRUE(pendant.Open(1, 1));
    TAutoController io;
    EXPECT_FALSE(io.Open(2, folder.Path()));
    EXPECT_TRUE(logHas("I/O module : Open Comm Port 1 Error"));
    EXPECT_EQ(io.Answered, 0);
    EXPECT_TRUE(drain(master, 50).empty());
    // Keys left out of the file read as 0: CutStartCoor has X and V alone, so its other axes stay
    // 0.
    EXPECT_EQ(io.PutMCoor, MakeAxisCoor(100, -200, 3, 4, 0));
    EXPECT_EQ(io.CutStartCoor, MakeAxisCoor(7, 0, 0, -9, 0));
}

TEST_F(AutoControllerTest, DamagedRepliesCountAsNoAnswer) {
    // Builds a correct reply, then applies the fault.
    const auto reply = [](const TBytes &request) {
        if (request[1] == 4) {
            // The byte count 64 covers 32 registers of two bytes; with header and CRC the reply
            // has 69. Input n holds n in its low byte, so inputs[4] must be 5.
            TBytes r{0x01, 0x04, 64};
            for (int n = 0; n < 32; ++n) {
                r.push_back(0);
                r.push_back(uint8_t(n + 1));
            }
            return withCrc(r);
        }
        return request; // writes echo
    };
    struct Case {
        const char *name;
        std::function<void(TBytes &)> fault;
        bool accepted;
    } cases[] = {
        {"intact", [](TBytes &) {}, true},
        {"CRC", [](TBytes &r) { r.back() ^= 0x01; }, false},
        {"address",
         [](TBytes &r) {
             // The CRC is worked out afresh, so the frame is refused for its address and not for a
             // bad CRC.
             r[0] = 2;
             r = withCrc(TBytes(r.begin(), r.end() - 2));
         },
         false},
        {"function",
         [](TBytes &r) {
             r[1] |= 0x80;
             r = withCrc(TBytes(r.begin(), r.end() - 2));
         },
         false},
        {"truncated", [](TBytes &r) { r.resize(r.size() - 3); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fault hits the probe answers as well as the input reply, so Answered is 0 in the
        // faulty cases.
        TRawPeer peer(master, [&](const TBytes &request) {
            if (request[1] == 5)
                return TBytes{}; // coil echoes are never read; late ones would only race the next request
            TBytes r = reply(request);
            c.fault(r);
            return r;
        });
        TAutoController io;
        ASSERT_TRUE(io.Open(1, folder.Path()));
        ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
        EXPECT_EQ(io.Answered, c.accepted ? 1 : 0);
        std::array<uint8_t, 32> inputs;
        // Good replies here give 1 to 32, so finding 0xEE afterwards shows that a refused reply
        // left the caller's array untouched.
        inputs.fill(0xEE);
        EXPECT_EQ(io.ReadInputs(inputs), c.accepted);
        EXPECT_EQ(inputs[4], c.accepted ? 5 : 0xEE);
        EXPECT_EQ(io.ReadInput(32), c.accepted ? 32 : -1);
    }
}

TEST_F(AutoControllerTest, ReplyCutShortIsNoReplyEvenWhenZerosWouldFitItsCrc) {
    // Inputs chosen so that the CRC of the reply's first 67 bytes is 0000: with the two CRC bytes
    // missing and read as zeros, the short reply would pass the CRC test.
    TBytes reply{0x01, 0x04, 64};
    reply.resize(67, 0);
    bool found = false;
    // Tries the last register's 65536 values. The CRC maps the last two bytes one to one, so
    // exactly one value brings it to 0.
    for (int v = 0; v < 0x10000 && !found; ++v) {
        reply[65] = uint8_t(v >> 8);
        reply[66] = uint8_t(v);
        found = TAutoController::Crc16(reply.data(), 67) == 0;
    }
    ASSERT_TRUE(found);
    TRawPeer peer(master, [&](const TBytes &request) { return request[1] == 4 ? reply : TBytes{}; });
    TAutoController io;
    ASSERT_TRUE(io.Open(1, folder.Path()));
    ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
    std::array<uint8_t, 32> inputs;
    inputs.fill(0xEE);
    EXPECT_FALSE(io.ReadInputs(inputs));
    EXPECT_EQ(inputs[0], 0xEE);

    // The same bytes with the two zeros of the CRC are a whole reply.
    TBytes whole = reply;
    // With CRC 0000 in place, 69 bytes pass; given a length of 68 the same buffer is refused,
    // although its contents are right.
    whole.resize(69, 0);
    EXPECT_TRUE(TAutoController::DecodeInputReply(whole.data(), 69, inputs));
    EXPECT_EQ(inputs[31], reply[66]);
    EXPECT_FALSE(TAutoController::DecodeInputReply(whole.data(), 68, inputs));
}

TEST_F(AutoControllerTest, ProbesFindARealModbusSlave) {
    struct Case {
        // The probes write to 0x100 and 0x51: 0x200 registers hold both addresses, 0x60 (96) holds
        // 0x51 (81) but not 0x100, and 0x10 holds neither. One probe and 32 coil writes make 33
        // requests, two probes 34.
        int holdingRegisters;
        uint8_t answered;
        int requestsAtOpen; // probes plus 32 coil writes
    } cases[] = {
        {0x200, 1, 33}, // probe A accepted
        {0x60, 1, 34},  // probe A refused with an exception reply, probe B accepted
        {0x10, 0, 34},  // both refused
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holdingRegisters);
        TModbusSlave module(master, slaveName, c.holdingRegisters);
        // Starts on, so that finding it off later shows that the opening really switched the
        // outputs off.
        module.SetCoil(7, 1);
        TAutoController io;
        ASSERT_TRUE(io.Open(1, folder.Path()));
        ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
        EXPECT_EQ(io.Answered, c.answered);
        // WaitExchanges covers the controller's side alone. Coil echoes are not read, so the slave
        // may still be working, and its own count is awaited before its coils are looked at.
        ASSERT_TRUE(module.WaitHandled(c.requestsAtOpen));
        EXPECT_EQ(module.Coil(7), 0);
        if (c.holdingRegisters == 0x200) {
            EXPECT_EQ(module.Register(0x100), 2);
        }
        if (c.holdingRegisters == 0x60) {
            EXPECT_EQ(module.Register(0x51), 1);
        }

        io.SetOutput1(true);
        if (c.answered) {
            ASSERT_TRUE(module.WaitHandled(c.requestsAtOpen + 1));
            EXPECT_EQ(module.Coil(1), 1);
            EXPECT_EQ(io.Output1, 1);
        } else {
            EXPECT_EQ(io.Output1, 0);
            EXPECT_EQ(module.Handled(), c.requestsAtOpen);
        }
    }
}

TEST_F(AutoControllerTest, ReadsAndWritesARealModbusSlave) {
    TModbusSlave module(master, slaveName, 0x200);
    TAutoController io;
    ASSERT_TRUE(io.Open(1, folder.Path()));
    ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
    ASSERT_TRUE(module.WaitHandled(33));
    int handled = 33;

    std::array<uint8_t, 32> inputs{};
    ASSERT_TRUE(io.ReadInputs(inputs));
    ++handled;
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(inputs[n], uint8_t(3 * n)) << n;
    // Each ReadInput makes its own request, so the two calls add 2. Input 32 is register 31: 3 *
    // 31 = 93.
    EXPECT_EQ(io.ReadInput(1), 0);
    EXPECT_EQ(io.ReadInput(32), 93);
    handled += 2;
    ASSERT_TRUE(module.WaitHandled(handled));

    for (int coil : {1, 17, 32}) {
        ASSERT_TRUE(io.WriteCoil(coil, true));
        ASSERT_TRUE(module.WaitHandled(++handled));
        EXPECT_EQ(module.Coil(coil), 1) << coil;
    }
    ASSERT_TRUE(io.WriteCoil(17, false));
    ASSERT_TRUE(module.WaitHandled(++handled));
    EXPECT_EQ(module.Coil(17), 0);
    EXPECT_EQ(module.Coil(32), 1);
}

TEST_F(AutoControllerTest, Output1GoesOutOnTheWorkerWithItsPauseWhileTheCallerGoesOn) {
    TModbusSlave module(master, slaveName, 0x200);
    TAutoController io;
    ASSERT_TRUE(io.Open(1, folder.Path()));
    ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
    ASSERT_TRUE(module.WaitHandled(33));
    // Put in after the opening has finished, so the sleeper awaited below belongs to SetOutput1
    // and not to the probes or the 32 coil writes.
    THeldClock held;
    TScopedClock scoped(held);
    // Under the held clock a pause on the caller would block it until the test moves the time.
    auto call = std::async(std::launch::async, [&] { io.SetOutput1(true); });
    ASSERT_TRUE(ReturnsWhileHeld(held, call));
    EXPECT_EQ(io.Output1, 1);
    ASSERT_TRUE(module.WaitHandled(34));
    EXPECT_EQ(module.Coil(1), 1);
    ASSERT_TRUE(held.WaitForSleepers(1, WaitBoundMs));
    EXPECT_EQ(held.LongestSleep(), 20u); // the coil's pause, on the worker
    // Ends the pause exactly. The worker must be out of it before the test leaves, because held is
    // destroyed before io.
    held.Advance(20);
    EXPECT_TRUE(io.WaitExchanges(WaitBoundMs));
}

TEST_F(AutoControllerTest, OpenLeavesTheProbesAndOutputsToTheWorkerAndAnOutputAskedMeanwhileFollows) {
    struct Case {
        const char *what;
        bool module;
    } cases[] = {{"answering module", true}, {"silent module", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One of the two is made, because both read the master side and would take bytes from each
        // other.
        std::unique_ptr<TModbusSlave> module;
        std::unique_ptr<TRawPeer> silent;
        if (c.module)
            module = std::make_unique<TModbusSlave>(master, slaveName, 0x200);
        else
            silent = std::make_unique<TRawPeer>(master, [](const TBytes &) { return TBytes{}; });
        THeldClock held;
        TScopedClock scoped(held);
        TAutoController io;
        // Under the held clock any pause on the caller would block it until the test moves the time.
        auto open = std::async(std::launch::async, [&] {
            const bool opened = io.Open(1, folder.Path());
            // Asked while the probes may still be under way and Answered is not settled. The
            // request waits behind the opening's exchanges, and what the probes found then decides
            // whether it is sent or dropped.
            io.SetOutput1(true);
            return opened;
        });
        ASSERT_TRUE(ReturnsWhileHeld(held, open));
        EXPECT_TRUE(open.get());
        // The worker is inside the exchanges' pauses meanwhile.
        ASSERT_TRUE(held.WaitForSleepers(1, WaitBoundMs));
        held.ReleaseAll();
        ASSERT_TRUE(io.WaitExchanges(WaitBoundMs));
        EXPECT_EQ(io.Answered, c.module ? 1 : 0);
        EXPECT_EQ(io.Output1, c.module ? 1 : 0);
        if (c.module) {
            // The 32 outputs off, then output 1 on.
            ASSERT_TRUE(module->WaitHandled(34));
            // The order matters: had output 1 gone out before the 32 offs, coil 1 would end at 0.
            EXPECT_EQ(module->Coil(1), 1);
            EXPECT_EQ(module->Coil(2), 0);
        } else {
            // The probes and the 32 outputs off only: nothing for output 1.
            const size_t frames = 16 + 32 * 8, seen = silent->Received(frames).size();
            // Stopping the peer leaves drain as the sole reader of what is still on the line. A
            // frame for output 1 would push the sum above 272.
            silent.reset();
            EXPECT_EQ(seen + drain(master, 50).size(), frames);
        }
    }
}

} // namespace
