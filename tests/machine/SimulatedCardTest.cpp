/*
 * Drives a simulated machine card through the numbered device calls of its driver and checks the
 * ports, positions, status numbers and motion-end event that result. The fixture packs arguments
 * into byte buffers, gives the card its event handle, and arms moves behind a closed gate before
 * opening it. Motions run in three ways: immediately inside the call, with a replaced test clock
 * as the card is polled, or paced so that the card ends them itself. Table tests that need a fresh
 * card build a local one and repeat the arming calls by hand. The last tests cover ini settings
 * and the event class.
 */
#include "machine/SimulatedCard.h"

#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/IniFile.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <csignal>

#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The slots of MakeAxisCoor run X, Y, U, V, Z, so a Y move goes into the second one. Whatever is
// not AxisX is taken as Y; callers must not pass U, V or Z.
TAxisCoor tableMove(int axis, int32_t value) {
    return axis == AxisX ? MakeAxisCoor(value, 0, 0, 0, 0) : MakeAxisCoor(0, value, 0, 0, 0);
}

// Device calls as the driver makes them, without the driver.
class SimulatedCardTest : public ::testing::Test {
protected:
    // The card signals the end of a motion through this handle, so it must be known before the
    // first move. The gate starts closed, which lets a test arm a move and look at it before it
    // runs. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(setInt(IOCTL_SET_EVENT_HANDLE, int32_t(motionEnd.Handle())));
        ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
    }

    // Empty vectors go down as null pointers with size 0. The result is true only if the card
    // accepts the call and also reports exactly as many bytes as the output buffer holds, so a
    // short answer counts as a failure like a refusal.
    bool call(uint32_t code, const std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
        size_t returned = 0;
        return card.DeviceIoControl(code, in.empty() ? nullptr : in.data(), in.size(),
                                    out.empty() ? nullptr : out.data(), out.size(), returned) &&
               returned == out.size();
    }
    bool setInt(uint32_t code, int32_t value) {
        std::vector<uint8_t> in(4), out;
        PutInt32(in.data(), value);
        return call(code, in, out);
    }
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failed call the test goes on with whatever the zero-filled buffer holds, normally 0.
    int32_t getInt(uint32_t code) {
        std::vector<uint8_t> out(4);
        EXPECT_TRUE(call(code, {}, out));
        return GetInt32(out.data());
    }
    // A coordinate travels as one packed record of AxisCoorBytes, 20 bytes in the table of payload
    // sizes: five 32-bit values.
    bool setCoor(uint32_t code, const TAxisCoor &c) {
        std::vector<uint8_t> in(AxisCoorBytes), out;
        AxisCoorToBytes(c, in.data());
        return call(code, in, out);
    }
    TAxisCoor getCoor(uint32_t code) {
        std::vector<uint8_t> out(AxisCoorBytes);
        EXPECT_TRUE(call(code, {}, out));
        return AxisCoorFromBytes(out.data());
    }
    // Yields the port's byte as 0 to 255, or -1 when the card refuses the port. The -1 cannot be
    // mistaken for data, but a test that masks bits of a refused port would see them set.
    int readPort(uint16_t port) {
        std::vector<uint8_t> in(4), out(4);
        PutInt32(in.data(), port);
        return call(IOCTL_READ_PORT, in, out) ? out[0] : -1;
    }
    // The payload is two 32-bit values, the port at offset 0 and the data byte widened at offset
    // 4, which makes the 8 bytes the card expects.
    bool writePort(uint16_t port, uint8_t data) {
        std::vector<uint8_t> in(8), out;
        PutInt32(in.data(), port);
        PutInt32(in.data() + 4, data);
        return call(IOCTL_WRITE_PORT, in, out);
    }
    TDriverCutState cutState() {
        std::vector<uint8_t> out(DriverCutStateBytes);
        EXPECT_TRUE(call(IOCTL_GET_CUT_STATE, {}, out));
        return CutStateFromBytes(out.data());
    }
    // Arms a relative move in the given mode and opens the gate, as the driver's wait does.
    void runMove(const TAxisCoor &move, int mode = 1) {
        // The event stays set after an earlier move, so it is cleared first; otherwise the test
        // would take the old signal for the end of this move. The ASSERTs below leave only this
        // helper, not the calling test.
        motionEnd.ResetEvent();
        // Mode 4 takes its displacement from a call of its own; the other modes used with this
        // helper share IOCTL_SEND_MOVE.
        ASSERT_TRUE(setCoor(mode == 4 ? IOCTL_SEND_ROTATED_MOVE : IOCTL_SEND_MOVE, move));
        // With the gate still open from the move before, setting the mode would start the motion
        // at once. Closing it first makes the last call the one starting point.
        ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
        ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, mode));
        ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    }

    // Declared before the card and so destroyed after it: the card holds this event's handle for
    // its whole life.
    TEvent motionEnd;
    TSimulatedCard card;
};

// ---- Payload sizes -------------------------------------------------------------------------

TEST_F(SimulatedCardTest, EveryCodeChecksItsPayloadSizes) {
    // One row for an accepted shape of a call: code, input bytes, output bytes. 0x2220B8 stands
    // twice because it takes either a 20-byte or a 4-byte input.
    const struct {
        uint32_t code;
        size_t in;
        size_t out;
    } shapes[] = {
        {0x222000, 4, 0},    {0x222004, 4, 0},    {0x222008, 0, 4},    {0x22200C, 0, 20},
        {0x222010, 20, 0},   {0x222014, 8, 0},    {0x222018, 4, 4},    {0x22201C, 20, 0},
        {0x222024, 20, 0},   {0x222028, 0, 20},   {0x22202C, 1281, 0}, {0x222030, 0, 1281},
        {0x222034, 4, 0},    {0x222038, 20, 0},   {0x22203C, 20, 0},   {0x222040, 20, 0},
        {0x222044, 20, 0},   {0x222048, 20, 0},   {0x22204C, 1600, 0}, {0x222050, 1600, 0},
        {0x222054, 1600, 0}, {0x222058, 1600, 0}, {0x22205C, 0, 0},    {0x222060, 4, 0},
        {0x222064, 4, 0},    {0x222068, 20, 0},   {0x22206C, 20, 0},   {0x222070, 20, 0},
        {0x222078, 20, 0},   {0x22207C, 0, 4},    {0x222080, 4, 0},    {0x222084, 0, 4},
        {0x22208C, 4, 0},    {0x222090, 4, 0},    {0x222094, 0, 8},    {0x222098, 0, 0},
        {0x22209C, 0, 4},    {0x2220A0, 20, 0},   {0x2220A4, 20, 0},   {0x2220A8, 4, 0},
        {0x2220AC, 20, 4},   {0x2220B0, 0, 20},   {0x2220B4, 4, 0},    {0x2220B8, 20, 0},
        {0x2220B8, 4, 0},    {0x2220BC, 4, 0},    {0x2220C0, 20, 0},   {0x2220C4, 4, 0},
        {0x2220C8, 1600, 0}, {0x2220CC, 20, 0},   {0x2220D0, 1600, 0}, {0x2220D4, 1600, 0},
        {0x2220D8, 1600, 0}, {0x2220DC, 4, 0},    {0x2220E0, 0, 4},    {0x2220E4, 20, 0},
        {0x2220E8, 1600, 0}, {0x2220EC, 4, 0},    {0x222104, 4, 0},
    };
    // The rows run on one card, so the state set by an earlier row is still there for later ones.
    // Sizes one byte too long must be refused in either direction, and one byte too short on the
    // output side.
    for (const auto &s : shapes) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << s.code << " in " << std::dec << s.in << " out " << s.out);
        std::vector<uint8_t> in(s.in), out(s.out);
        // This call gets the handle of a live event; the other codes are sent with zero-filled
        // input.
        if (s.code == IOCTL_SET_EVENT_HANDLE)
            PutInt32(in.data(), int32_t(motionEnd.Handle()));
        EXPECT_TRUE(call(s.code, in, out));
        std::vector<uint8_t> longIn(s.in + 1), longOut(s.out + 1);
        EXPECT_FALSE(call(s.code, longIn, out));
        EXPECT_FALSE(call(s.code, in, longOut));
        // An output of 0 bytes has no shorter form, and s.out - 1 would wrap round to a huge
        // size_t.
        if (s.out > 0) {
            std::vector<uint8_t> shortOut(s.out - 1);
            EXPECT_FALSE(call(s.code, in, shortOut));
        }
    }
    std::vector<uint8_t> none;
    // Numbers from gaps inside the range of codes, one past its end and one far away from it. With
    // no payload in either direction, it is the code alone that gets them refused.
    for (uint32_t unknown : {0x222020u, 0x222074u, 0x222088u, 0x2220F0u, 0x222108u, 0x123u}) {
        EXPECT_FALSE(call(unknown, none, none)) << unknown;
    }
}

TEST_F(SimulatedCardTest, ScriptedFailureOfACode) {
    // A count limits the failure: two calls fail, the third works again without any further
    // setting.
    card.FailCode(IOCTL_READ_STATUS, 2);
    std::vector<uint8_t> out(4);
    EXPECT_FALSE(call(IOCTL_READ_STATUS, {}, out));
    EXPECT_FALSE(call(IOCTL_READ_STATUS, {}, out));
    EXPECT_TRUE(call(IOCTL_READ_STATUS, {}, out));
    // Without a count the code goes on failing until ClearFailures; five calls stand for that
    // here.
    card.FailCode(IOCTL_IS_READY);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(call(IOCTL_IS_READY, {}, out));
    card.ClearFailures();
    EXPECT_TRUE(call(IOCTL_IS_READY, {}, out));
}

// ---- Healthy machine and ports -------------------------------------------------------------

TEST_F(SimulatedCardTest, InputsStartAsAHealthyPoweredMachine) {
    EXPECT_GE(readPort(0x123), 6);
    EXPECT_EQ(readPort(0x229) & 0x04, 0x04); // power present
    EXPECT_EQ(readPort(0x229) & 0x10, 0x10); // wire whole
    EXPECT_EQ(readPort(0x228) & 0x08, 0);    // no wire error
    EXPECT_EQ(readPort(0x220) & 0x40, 0);    // UV protection closed
    EXPECT_EQ(getInt(IOCTL_IS_READY), 0);
    EXPECT_EQ(getInt(IOCTL_GET_MOTOR_STATE), 0);
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 0);

    // The wire and power bits of port 0x229 are active high, so both faults together clear 0x10
    // and 0x04, the mask 0x14. The ready call answers 38 for the missing power; when the power
    // returns it gives 0 although the wire is still broken.
    card.SetWireBroken(true);
    card.SetPowerLost(true);
    EXPECT_EQ(readPort(0x229) & 0x14, 0);
    EXPECT_EQ(getInt(IOCTL_IS_READY), 38);
    card.SetPowerLost(false);
    EXPECT_EQ(getInt(IOCTL_IS_READY), 0);
}

TEST_F(SimulatedCardTest, PortsHaveSeparateInputAndOutputLatches) {
    EXPECT_TRUE(writePort(0x229, 0x00));
    EXPECT_EQ(card.OutputPort(0x229), 0x00);
    EXPECT_EQ(readPort(0x229), 0x14); // reading gives the inputs, not what was written
    // Input and output get different bytes, 0x5A and 0xA5, on the same port number, so a single
    // shared latch would show up in one of the two checks below.
    card.SetInputPort(0x222, 0x5A);
    EXPECT_TRUE(writePort(0x222, 0xA5));
    EXPECT_EQ(readPort(0x222), 0x5A);
    EXPECT_EQ(card.OutputPort(0x222), 0xA5);
    // Port numbers outside the card's range are refused in both directions: the write returns
    // false and the read comes back as -1 from readPort.
    EXPECT_FALSE(writePort(0x400, 1));
    EXPECT_EQ(readPort(0xFFFF), -1);
}

TEST_F(SimulatedCardTest, KeepsStateBlockPitchTablesAndRecords) {
    // The pattern i ^ 0x5A gives neighbouring bytes different values, so a block that came back
    // shifted by one byte would not compare equal. It repeats after 256 bytes.
    std::vector<uint8_t> block(DriverBlockBytes), out;
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i ^ 0x5A);
    ASSERT_TRUE(call(IOCTL_LOAD_DRIVER_BLOCK, block, out));
    std::vector<uint8_t> saved(DriverBlockBytes);
    ASSERT_TRUE(call(IOCTL_SAVE_DRIVER_BLOCK, {}, saved));
    EXPECT_EQ(saved, block);

    std::vector<uint8_t> table(PitchTableBytes);
    // Marks in the first and last byte show that the 1600-byte table is kept over its full length.
    // The tables have no read-back call here, so LastInput shows what the card received.
    table[0] = 44;
    table[1599] = 255;
    ASSERT_TRUE(call(IOCTL_PITCH_V, table, out));
    EXPECT_EQ(card.LastInput(IOCTL_PITCH_V), table);

    ASSERT_TRUE(setCoor(IOCTL_SET_UV_ZERO, MakeAxisCoor(0, 0, -12000, -12000, 0)));
    EXPECT_EQ(getCoor(IOCTL_GET_UV_ZERO), MakeAxisCoor(0, 0, -12000, -12000, 0));
    ASSERT_TRUE(setCoor(IOCTL_SET_SHORT_DATA, MakeAxisCoor(1, 2, 3, 0, 0)));
    EXPECT_EQ(getCoor(IOCTL_GET_SHORT_DATA), MakeAxisCoor(1, 2, 3, 0, 0));
    // No zero-search delay is set on this card, so the write of 0x40 below ends the search within
    // the call: the position goes from 3600 to 0 and the busy bit 0x10 is already clear at the
    // next read.
    ASSERT_TRUE(setInt(IOCTL_SET_A_POSITION, 3600));
    EXPECT_EQ(getInt(IOCTL_GET_A_POSITION), 3600);
    EXPECT_TRUE(writePort(0x22C, 0x40)); // A-axis zero search
    EXPECT_EQ(getInt(IOCTL_GET_A_POSITION), 0);
    EXPECT_EQ(readPort(0x22C) & 0x10, 0);
}

// ---- Moves ---------------------------------------------------------------------------------

TEST_F(SimulatedCardTest, ImmediateMoveEndsAndSignals) {
    // Absolute start for a relative move: X 300000 + 1000 = 301000, Y 200000 - 500 = 199500, and Z
    // keeps its 120000 because its displacement is 0. U and V start at 0 on a new card.
    ASSERT_TRUE(setCoor(IOCTL_SET_POSITION, MakeAxisCoor(300000, 200000, 0, 0, 120000)));
    runMove(MakeAxisCoor(1000, -500, 20, -20, 0));
    EXPECT_EQ(motionEnd.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(getInt(IOCTL_READ_STATUS), 40);
    EXPECT_EQ(getCoor(IOCTL_GET_POSITION), MakeAxisCoor(301000, 199500, 20, -20, 120000));

    // Z move in mode 5, rotated move in mode 4.
    motionEnd.ResetEvent();
    // The Z displacement has its own 4-byte call and is run by mode 5. Nobody closed the gate
    // after runMove, so setting the mode starts the motion and it has ended when the call returns:
    // 120000 - 1000 = 119000.
    ASSERT_TRUE(setInt(IOCTL_SEND_Z_MOVE, -1000));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 5));
    EXPECT_TRUE(motionEnd.IsSet()); // the gate was still open
    EXPECT_EQ(card.Position(AxisZ), 119000);
    // No rotation has been set on this card, so the rotated move goes exactly as given and takes X
    // and Y back to where the test began.
    runMove(MakeAxisCoor(-1000, 500, 0, 0, 0), 4);
    EXPECT_TRUE(motionEnd.IsSet());
    EXPECT_EQ(getCoor(IOCTL_GET_POSITION), MakeAxisCoor(300000, 200000, 20, -20, 119000));

    // An empty move ends at once with 40.
    runMove(TAxisCoor{});
    EXPECT_TRUE(motionEnd.IsSet());
    EXPECT_EQ(getInt(IOCTL_READ_STATUS), 40);
}

// Checks saturation: a move that would pass the end of int32_t holds each axis at its own end
// instead of wrapping to the other sign.
TEST_F(SimulatedCardTest, MotionsStopAtTheEndsOfThe32BitPositions) {
    // Long jogs one way: the position registers end, they do not overflow.
    card.SetPositionDirect(AxisX, std::numeric_limits<int32_t>::max() - 30000);
    // Y has only 10 units left and X 30000, so the two axes reach their ends at quite different
    // points of the same move. The motion must still end and signal.
    card.SetPositionDirect(AxisY, std::numeric_limits<int32_t>::min() + 10);
    runMove(MakeAxisCoor(2000000, -2000000, 0, 0, 0));
    EXPECT_TRUE(motionEnd.IsSet());
    EXPECT_EQ(card.Position(AxisX), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(card.Position(AxisY), std::numeric_limits<int32_t>::min());

    // So do the cut's step codes (213: +X -Y +U +V).
    card.SetPositionDirect(AxisU, std::numeric_limits<int32_t>::max());
    // The plain move is over, so mode 2 starts a cut from here. 213 = 81*2 + 27*1 + 9*2 + 3*2: X,
    // Y and U already stand at their ends and stay there, and only V can take its step, from 0 to
    // 1.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 213));
    EXPECT_EQ(card.Position(),
              MakeAxisCoor(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), 1, 0));
}

// The gate is the start signal: with it closed, the armed move neither changes the position nor
// sets the event. Opening it runs the move to its end inside the call.
TEST_F(SimulatedCardTest, ClosedGateHoldsTheArmedMove) {
    motionEnd.ResetEvent();
    ASSERT_TRUE(setCoor(IOCTL_SEND_MOVE, MakeAxisCoor(100, 0, 0, 0, 0)));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 1));
    EXPECT_EQ(card.Position(AxisX), 0);
    EXPECT_FALSE(motionEnd.IsSet());
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    EXPECT_EQ(card.Position(AxisX), 100);
    EXPECT_TRUE(motionEnd.IsSet());
    // The move is consumed: opening the gate again moves nothing.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
    // A second opening would take X to 200 if the card kept the displacement after running it.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    EXPECT_EQ(card.Position(AxisX), 100);
}

TEST_F(SimulatedCardTest, ClockedMoveAdvancesWithTheTestClock) {
    TTestClock clock;
    // Makes the card see the test clock while this object lives. Declared after the clock, it is
    // destroyed first, so the card is not left with a clock that no longer exists.
    TScopedClock scoped(clock);
    card.SetRunMode(TSimulatedCard::TRunMode::Clocked);
    // Units per millisecond along the longest axis of the move; the other axes follow in
    // proportion. After 40 ms X stands at 400 of 1000 and Y at 500 * 400 / 1000 = 200.
    card.SetMoveSpeed(10);
    runMove(MakeAxisCoor(1000, 500, 0, 0, 0));
    EXPECT_TRUE(card.IsMoving());
    clock.Advance(40);
    // Position() and IsMoving() are read on the card directly, not through a device call, so the
    // motion has to be brought up to the clock first.
    card.Poll();
    EXPECT_EQ(card.Position(), MakeAxisCoor(400, 200, 0, 0, 0));
    EXPECT_FALSE(motionEnd.IsSet());
    EXPECT_EQ(getInt(IOCTL_READ_STATUS), 0);
    // 140 ms would be enough for 1400 units. The card stops at the 1000 it was sent, and only then
    // does the status change from 0 to 40.
    clock.Advance(100);
    card.Poll();
    EXPECT_FALSE(card.IsMoving());
    EXPECT_TRUE(motionEnd.IsSet());
    EXPECT_EQ(card.Position(), MakeAxisCoor(1000, 500, 0, 0, 0));
    EXPECT_EQ(getInt(IOCTL_READ_STATUS), 40);
}

TEST_F(SimulatedCardTest, ModeZeroStopsAMotionWhereItIs) {
    TTestClock clock;
    TScopedClock scoped(clock);
    card.SetRunMode(TSimulatedCard::TRunMode::Clocked);
    card.SetMoveSpeed(10);
    runMove(MakeAxisCoor(0, -1000, 0, 0, 0));
    clock.Advance(30);
    // The poll comes before the stop, so the 30 ms already gone still count: 30 * 10 = 300 units
    // down Y. Without it the axis would stop at 0. The rest of the move is dropped, as the later
    // poll shows.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 0)); // the call itself polls first
    EXPECT_FALSE(card.IsMoving());
    EXPECT_TRUE(motionEnd.IsSet());
    EXPECT_EQ(card.Position(AxisY), -300);
    clock.Advance(100);
    card.Poll();
    EXPECT_EQ(card.Position(AxisY), -300);
}

// One motion that ends for a particular reason: how the card is prepared, the relative move from
// zero and its mode, and then the status and the position expected at the end.
struct StatusCase {
    const char *name;
    std::function<void(TSimulatedCard &)> setUp;
    TAxisCoor move;
    int mode;
    int32_t status;
    TAxisCoor end;
};

// Status numbers by cause, as the cases give them: 6, 9 and 10 for switches on the minus side of
// X, V and Z, 12 and 15 for the plus side of Y and Z, 33 for the zero signal of U, 36 touch, 38 no
// power, 41 soft limit, 48 UV protection. A script at step 250 of 1000 leaves Y at 500 * 250 /
// 1000 = 125.
TEST_F(SimulatedCardTest, MotionStatuses) {
    const std::vector<StatusCase> cases = {
        {"scripted at step k", [](TSimulatedCard &c) { c.ScriptStatus(3, 250); },
         MakeAxisCoor(1000, 500, 0, 0, 0), 1, 3, MakeAxisCoor(250, 125, 0, 0, 0)},
        {"scripted at step 0", [](TSimulatedCard &c) { c.ScriptStatus(20, 0); },
         MakeAxisCoor(1000, 0, 0, 0, 0), 1, 20, TAxisCoor{}},
        {"X minus limit", [](TSimulatedCard &c) { c.SetLimitSwitches(AxisX, -300, 5000); },
         MakeAxisCoor(-1000, 0, 0, 0, 0), 1, 6, MakeAxisCoor(-300, 0, 0, 0, 0)},
        {"V minus limit", [](TSimulatedCard &c) { c.SetLimitSwitches(AxisV, -10, 10); },
         MakeAxisCoor(0, 0, 0, -50, 0), 1, 9, MakeAxisCoor(0, 0, 0, -10, 0)},
        {"Y plus limit", [](TSimulatedCard &c) { c.SetLimitSwitches(AxisY, -5000, 700); },
         MakeAxisCoor(0, 1000, 0, 0, 0), 1, 12, MakeAxisCoor(0, 700, 0, 0, 0)},
        // The driver inverts Z in its records: its minus switch (15) is on the card's plus side.
        {"Z switch on the plus side", [](TSimulatedCard &c) { c.SetLimitSwitches(AxisZ, -5000, 40); },
         MakeAxisCoor(0, 0, 0, 0, 100), 1, 15, MakeAxisCoor(0, 0, 0, 0, 40)},
        {"Z switch on the minus side", [](TSimulatedCard &c) { c.SetLimitSwitches(AxisZ, -40, 5000); },
         MakeAxisCoor(0, 0, 0, 0, -100), 1, 10, MakeAxisCoor(0, 0, 0, 0, -40)},
        {"zero signal of U in a search move", [](TSimulatedCard &c) { c.SetZeroSignal(AxisU, -120); },
         MakeAxisCoor(0, 0, -500, 0, 0), 3, 33, MakeAxisCoor(0, 0, -120, 0, 0)},
        {"touch on the work edge", [](TSimulatedCard &c) { c.SetWorkEdge(AxisX, 600, 1); },
         MakeAxisCoor(1000, 0, 0, 0, 0), 1, 36, MakeAxisCoor(600, 0, 0, 0, 0)},
        {"beyond the work area: held at its edge", [](TSimulatedCard &) {}, MakeAxisCoor(2000001, 0, 0, 0, 0),
         1, 41, MakeAxisCoor(2000000, 0, 0, 0, 0)},
        {"UV protection", [](TSimulatedCard &c) { c.SetInputPort(0x220, 0x40); },
         MakeAxisCoor(0, 0, 10, 0, 0), 1, 48, TAxisCoor{}},
        {"no power", [](TSimulatedCard &c) { c.SetPowerLost(true); }, MakeAxisCoor(10, 0, 0, 0, 0), 1, 38,
         TAxisCoor{}},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new card per case, because switches, scripts and lost power would otherwise carry
        // over. It starts at zero on all axes, so the end position equals the distance travelled.
        TSimulatedCard fresh;
        std::vector<uint8_t> in(4), none;
        // The new card does not know the fixture's event until it is told; the checks of motionEnd
        // below depend on this call.
        PutInt32(in.data(), int32_t(motionEnd.Handle()));
        size_t returned = 0;
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_EVENT_HANDLE, in.data(), 4, nullptr, 0, returned));
        std::vector<uint8_t> forward(20), back(20), one(4);
        // Wide soft limits, so that the switches of the cases lie inside them and are reached
        // first. Only the case that asks for 2000001 gets past them, by a single unit, and is held
        // at 2000000.
        AxisCoorToBytes(MakeAxisCoor(2000000, 2000000, 80000, 80000, 500000), forward.data());
        AxisCoorToBytes(MakeAxisCoor(-10000, -10000, -80000, -80000, -10000), back.data());
        ASSERT_TRUE(
            fresh.DeviceIoControl(IOCTL_SOFT_LIMIT_FORWARD, forward.data(), 20, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SOFT_LIMIT_BACK, back.data(), 20, nullptr, 0, returned));
        PutInt32(one.data(), 1);
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_TOUCH_STOP, one.data(), 4, nullptr, 0, returned));
        std::vector<uint8_t> zeroAxis(20, 0);
        // Watches the zero signal of U alone. The latch is not set on this card, and the search
        // case still stops, so a new card starts with it open.
        AxisCoorToBytes(MakeAxisCoor(0, 0, 1, 0, 0), zeroAxis.data());
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_ZERO_AXIS, zeroAxis.data(), 20, nullptr, 0, returned));
        // Comes after the common settings, so a case can add to them or override them, and before
        // the move is armed, so that its switch, script or fault is in place when the gate opens.
        c.setUp(fresh);

        // The case before left the event set. Uncleared, it would make the IsSet check below pass
        // without any signal from this card.
        motionEnd.ResetEvent();
        std::vector<uint8_t> move(20), mode(4);
        AxisCoorToBytes(c.move, move.data());
        PutInt32(mode.data(), c.mode);
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SEND_MOVE, move.data(), 20, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_MODE, mode.data(), 4, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_GATE, one.data(), 4, nullptr, 0, returned));
        // A motion that is stopped early, or that does not start at all, must still signal its
        // end; otherwise a caller waiting for the event would hang.
        EXPECT_TRUE(motionEnd.IsSet());
        EXPECT_EQ(fresh.Status(), c.status);
        EXPECT_EQ(fresh.Position(), c.end);
        std::vector<uint8_t> status(4);
        // Clearing resets the reported number to 0 even in the cases where the cause, such as the
        // lost power, is still present.
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_CLEAR_STATUS, nullptr, 0, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_READ_STATUS, nullptr, 0, status.data(), 4, returned));
        EXPECT_EQ(GetInt32(status.data()), 0);
    }
}

TEST_F(SimulatedCardTest, LimitCheckOffLetsAnAxisRunOntoItsSwitch) {
    ASSERT_TRUE(setCoor(IOCTL_SOFT_LIMIT_FORWARD, MakeAxisCoor(1000, 1000, 1000, 1000, 1000)));
    ASSERT_TRUE(setCoor(IOCTL_SOFT_LIMIT_BACK, MakeAxisCoor(-1000, -1000, -1000, -1000, -1000)));
    // The switch lies 500 units beyond the soft limit of -1000. With the check on, the move ends
    // at the soft limit with 41 and does not get to the switch; with it off, the same move runs on
    // to -1500 and ends with 6.
    card.SetLimitSwitches(AxisX, -1500, 1500);
    runMove(MakeAxisCoor(-5000, 0, 0, 0, 0));
    EXPECT_EQ(card.Status(), 41);
    ASSERT_TRUE(setInt(IOCTL_SET_LIMIT_CHECK, 0));
    runMove(MakeAxisCoor(-5000, 0, 0, 0, 0));
    EXPECT_EQ(card.Status(), 6);
    EXPECT_EQ(card.Position(AxisX), -1500);
}

// The extent uses the coordinate record in its own way: the X and Y slots hold the lower corner,
// the U and V slots the upper one. So 1001 in the U slot is compared with the forward limit of X.
TEST_F(SimulatedCardTest, SoftLimitTestOfAnExtent) {
    // The card stands at zero, so the extents below can be compared with the limits directly.
    EXPECT_EQ(getCoor(IOCTL_GET_POSITION), TAxisCoor{});
    std::vector<uint8_t> in(20), out(4);
    AxisCoorToBytes(MakeAxisCoor(-99999, -99999, 99999, 99999, 0), in.data());
    ASSERT_TRUE(call(IOCTL_TEST_SOFT_LIMITS, in, out));
    EXPECT_EQ(GetInt32(out.data()), 0); // no limits known yet
    // The limits themselves still belong to the permitted range: an extent exactly on them gives
    // 0, and one unit beyond on any of its four sides gives 41.
    ASSERT_TRUE(setCoor(IOCTL_SOFT_LIMIT_FORWARD, MakeAxisCoor(1000, 2000, 0, 0, 0)));
    ASSERT_TRUE(setCoor(IOCTL_SOFT_LIMIT_BACK, MakeAxisCoor(-1000, -2000, 0, 0, 0)));
    const struct {
        TAxisCoor extent;
        int32_t answer;
    } cases[] = {
        {MakeAxisCoor(-1000, -2000, 1000, 2000, 0), 0}, {MakeAxisCoor(-1001, 0, 0, 0, 0), 41},
        {MakeAxisCoor(0, 0, 1001, 0, 0), 41},           {MakeAxisCoor(0, -2001, 0, 0, 0), 41},
        {MakeAxisCoor(0, 0, 0, 2001, 0), 41},
    };
    for (const auto &c : cases) {
        AxisCoorToBytes(c.extent, in.data());
        ASSERT_TRUE(call(IOCTL_TEST_SOFT_LIMITS, in, out));
        EXPECT_EQ(GetInt32(out.data()), c.answer);
    }
}

TEST_F(SimulatedCardTest, TouchStopHaltsAtTheFirstMicrometreOfContact) {
    // Approaches from both sides of edges and a bore; each motion runs until touch or its end.
    struct TCase {
        // The third argument of SetWorkEdge tells where the work lies: 1 for positions at or above
        // the edge, -1 for positions at or below it. In the bore, contact starts at a distance of
        // 3000 from (100, 0): with X at 0, Y 2998 gives 100² + 2998² = 8998004, below 9000000, and
        // 2999 gives 9004001. On the diagonal, X has reached the edge at 300 when Y is at 600.
        const char *name;
        std::function<void(TSimulatedCard &)> work;
        TAxisCoor move;
        TAxisCoor end;
    };
    const TCase cases[] = {
        {"X edge, work above", [](TSimulatedCard &c) { c.SetWorkEdge(AxisX, 1000, 1); },
         MakeAxisCoor(5000, 0, 0, 0, 0), MakeAxisCoor(1000, 0, 0, 0, 0)},
        {"Y edge, work below", [](TSimulatedCard &c) { c.SetWorkEdge(AxisY, -700, -1); },
         MakeAxisCoor(0, -5000, 0, 0, 0), MakeAxisCoor(0, -700, 0, 0, 0)},
        {"two X edges, the nearer one on the way",
         [](TSimulatedCard &c) {
             // The start at 0 lies in a gap between work from -5 downwards and work from 4
             // upwards. Going down must meet the edge at -5; the other edge must not count
             // although it is closer.
             c.SetWorkEdge(AxisX, -5, -1);
             c.AddWorkEdge(AxisX, 4, 1);
         },
         MakeAxisCoor(-100, 0, 0, 0, 0), MakeAxisCoor(-5, 0, 0, 0, 0)},
        {"bore of radius 3000 around (100, 0)",
         [](TSimulatedCard &c) {
             c.ClearWorkEdge();
             c.AddWorkBore(100, 0, 3000);
         },
         MakeAxisCoor(0, 9000, 0, 0, 0), MakeAxisCoor(0, 2999, 0, 0, 0)},
        {"a diagonal move stops on the X edge", [](TSimulatedCard &c) { c.SetWorkEdge(AxisX, 300, 1); },
         MakeAxisCoor(1000, 2000, 0, 0, 0), MakeAxisCoor(300, 600, 0, 0, 0)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSimulatedCard fresh;
        size_t returned = 0;
        uint8_t one[4], move[20];
        PutInt32(one, 1);
        // Contact halts a motion only with touch stop switched on. These cards get no event
        // handle, since the test reads status and position directly.
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_TOUCH_STOP, one, 4, nullptr, 0, returned));
        c.work(fresh);
        AxisCoorToBytes(c.move, move);
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SEND_MOVE, move, 20, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_MODE, one, 4, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_GATE, one, 4, nullptr, 0, returned));
        EXPECT_EQ(fresh.Status(), 36);
        EXPECT_EQ(fresh.Position(), c.end);
        // The whole run into the work is one contact, however many positions were checked on the
        // way.
        EXPECT_EQ(fresh.ContactCount(), 1);
    }
}

// With the lower guide fixed, the wire at height h is shifted by tilt * h / 100000. For a tilt of
// 10000 that is 2000 at the bottom of the work (20000) and 7000 at its top (70000). An edge at
// 1000 approached upwards is therefore met at 1000 - 7000 = -6000. With the opposite tilt the
// bottom is ahead: 1000 + 2000 = 3000.
TEST_F(SimulatedCardTest, TiltedWireTouchesWithItsPointNearestTheEdge) {
    // Work from 20 mm to 70 mm above the lower guide, guides 100 mm apart.
    struct TCase {
        int axis, direction;
        int32_t edge, tilt; // tilt on U for an X edge, on V for a Y edge
        int32_t approach, contact;
    };
    const TCase cases[] = {
        {AxisX, 1, 1000, 0, 10000, 1000},      // straight
        {AxisX, 1, 1000, 10000, 10000, -6000}, // the top of the work leads by 7000
        {AxisX, 1, 1000, -10000, 10000, 3000}, // the bottom leads by 2000
        {AxisX, -1, -1000, 10000, -10000, -3000}, {AxisY, 1, 500, -20000, 10000, 4500},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.direction << " " << c.tilt);
        TSimulatedCard fresh;
        // Height of the work's underside above the lower guide, thickness of the work, and
        // distance between the guides, in micrometres: the top of the work is at 20000 + 50000 =
        // 70000.
        fresh.SetGuideGeometry(20000, 50000, 100000);
        fresh.SetPositionDirect(c.axis == AxisX ? AxisU : AxisV, c.tilt);
        // The start lies one approach before zero and the move is twice that long, so it passes
        // zero and goes as far beyond. A negative approach turns the whole motion round for work
        // on the minus side.
        fresh.SetPositionDirect(c.axis, -c.approach);
        fresh.SetWorkEdge(c.axis, c.edge, c.direction);
        size_t returned = 0;
        uint8_t one[4], move[20];
        PutInt32(one, 1);
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_TOUCH_STOP, one, 4, nullptr, 0, returned));
        AxisCoorToBytes(tableMove(c.axis, 2 * c.approach), move);
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SEND_MOVE, move, 20, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_MODE, one, 4, nullptr, 0, returned));
        ASSERT_TRUE(fresh.DeviceIoControl(IOCTL_SET_MOTION_GATE, one, 4, nullptr, 0, returned));
        EXPECT_EQ(fresh.Status(), 36);
        EXPECT_EQ(fresh.Position(c.axis), c.contact);
    }
}

TEST_F(SimulatedCardTest, ContactOffsetsSpreadSuccessiveContacts) {
    // Contacts at 1000, 1003, 1001, then none of the list: 1000 again.
    card.SetWorkEdge(AxisX, 1000, 1);
    // Each new contact takes the next offset from the list and shifts the edge by it; once the
    // list is used up, the offset is 0. That gives 1000, 1003, 1001 and then 1000 again.
    card.SetContactOffsets({0, 3, 1});
    ASSERT_TRUE(setInt(IOCTL_SET_TOUCH_STOP, 1));
    std::vector<int32_t> contacts;
    for (int contact = 0; contact < 4; ++contact) {
        runMove(MakeAxisCoor(5000, 0, 0, 0, 0));
        ASSERT_EQ(card.Status(), 36);
        contacts.push_back(card.Position(AxisX));
        EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 36);
        // Touch stop is still on, yet a move away from the work must run to its end with 40. It
        // also ends the contact, so that the next approach counts as a new one and takes the next
        // offset.
        runMove(MakeAxisCoor(-50, 0, 0, 0, 0)); // leaves the work: the contact ends
        ASSERT_EQ(card.Status(), 40) << contact << " at " << card.Position(AxisX);
        EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 0);
    }
    EXPECT_EQ(contacts, (std::vector<int32_t>{1000, 1003, 1001, 1000}));
    EXPECT_EQ(card.ContactCount(), 4);

    // Without touch stop the motion goes on through the work.
    ASSERT_TRUE(setInt(IOCTL_SET_TOUCH_STOP, 0));
    // The last retreat ended at 1000 - 50 = 950, so the full 5000 leads to 5950, well inside the
    // work.
    runMove(MakeAxisCoor(5000, 0, 0, 0, 0));
    EXPECT_EQ(card.Status(), 40);
    EXPECT_EQ(card.Position(AxisX), 5000 + 1000 - 50);
}

TEST_F(SimulatedCardTest, PressedSwitchStaysPressedUntilReleased) {
    // Leaves the switch as the only thing that can stop the axis.
    ASSERT_TRUE(setInt(IOCTL_SET_LIMIT_CHECK, 0));
    card.SetLimitSwitches(AxisY, -2000, 2000);
    // The switch closes at -2000 but opens again only when the axis is more than 300 back from it.
    // At -1700, exactly 300 back, it is still pressed.
    card.SetLimitRelease(AxisY, 300);
    runMove(MakeAxisCoor(0, -9000, 0, 0, 0));
    ASSERT_EQ(card.Status(), 7);
    ASSERT_EQ(card.Position(AxisY), -2000);
    // Still pressed 300 um back: a motion towards the switch stops at once.
    struct TStep {
        int32_t move;
        int32_t status;
        int32_t end;
    };
    // Each step starts where the one before ended, so their order matters. Moves away from a
    // pressed switch run normally, while those towards it end with 7 on the spot. From -1699 the
    // switch is open again, and the last move gets from -1709 to -2000 before it closes.
    const TStep steps[] = {
        {300, 40, -1700},  {-10, 7, -1700},  // pressed
        {1, 40, -1699},    {-10, 40, -1709}, // released; 291 um to go before it presses again
        {-1000, 7, -2000},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.move);
        runMove(MakeAxisCoor(0, step.move, 0, 0, 0));
        EXPECT_EQ(card.Status(), step.status);
        EXPECT_EQ(card.Position(AxisY), step.end);
    }
}

// Both records hold one flag per axis, with opposite sense: 1 in the watch record turns the
// watching on, 0 in the latch record means open. The mark stops a motion only if its axis is
// watched and open, and then in a plain move as well as in a search.
TEST_F(SimulatedCardTest, ZeroMarkStopsOnlyWhileWatchedAndLatchedOpen) {
    card.SetZeroSignal(AxisX, 2500);
    struct TCase {
        TAxisCoor watch, latch;
        int mode;
        int32_t status;
    };
    const TCase cases[] = {
        {TAxisCoor{}, TAxisCoor{}, 1, 40},                                 // not watched
        {MakeAxisCoor(1, 0, 0, 0, 0), MakeAxisCoor(1, 1, 1, 1, 1), 1, 40}, // latch closed
        {MakeAxisCoor(0, 1, 0, 0, 0), TAxisCoor{}, 1, 40},                 // another axis
        {MakeAxisCoor(1, 0, 0, 0, 0), TAxisCoor{}, 1, 31},                 // a plain move
        {MakeAxisCoor(1, 0, 0, 0, 0), MakeAxisCoor(0, 1, 1, 1, 1), 3, 31}, // a search move
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " mode " << c.mode);
        // Each case must start below the mark at 2500, whether the one before stopped on it or ran
        // past it to 4000.
        card.SetPositionDirect(AxisX, 0);
        ASSERT_TRUE(setCoor(IOCTL_SET_ZERO_AXIS, c.watch));
        ASSERT_TRUE(setCoor(IOCTL_SET_ZERO_LATCH, c.latch));
        runMove(MakeAxisCoor(4000, 0, 0, 0, 0), c.mode);
        EXPECT_EQ(card.Status(), c.status);
        EXPECT_EQ(card.Position(AxisX), c.status == 31 ? 2500 : 4000);
    }
    // Stopping on the mark uses up neither setting: both records still hold what the last case
    // wrote.
    EXPECT_EQ(card.ZeroAxis(), MakeAxisCoor(1, 0, 0, 0, 0));
    EXPECT_EQ(card.ZeroLatch(), MakeAxisCoor(0, 1, 1, 1, 1));
}

TEST_F(SimulatedCardTest, AAxisZeroInputClearsAfterItsDelay) {
    TTestClock clock;
    TScopedClock scoped(clock);
    // Makes the search take 3000 ms instead of ending within the write. Bit 0x10 of the input
    // stays set for that time, and the position keeps its old value until the search is complete.
    card.SetAZeroDelay(3000);
    ASSERT_TRUE(setInt(IOCTL_SET_A_POSITION, 1234));
    EXPECT_EQ(readPort(0x22C) & 0x10, 0);
    ASSERT_TRUE(writePort(0x22C, 0x40));
    // One millisecond short of the delay, so the pair of checks pins the end to exactly 3000 ms.
    // The port read brings the card up to the clock, so no Poll is needed.
    clock.Advance(2999);
    EXPECT_EQ(readPort(0x22C) & 0x10, 0x10);
    EXPECT_EQ(getInt(IOCTL_GET_A_POSITION), 1234);
    clock.Advance(1);
    EXPECT_EQ(readPort(0x22C) & 0x10, 0);
    EXPECT_EQ(getInt(IOCTL_GET_A_POSITION), 0);

    // Called off half-way: the input clears and the axis stays where it was.
    ASSERT_TRUE(writePort(0x22C, 0));
    ASSERT_TRUE(setInt(IOCTL_SET_A_POSITION, 77));
    ASSERT_TRUE(writePort(0x22C, 0x40));
    clock.Advance(1000);
    EXPECT_EQ(readPort(0x22C) & 0x10, 0x10);
    // Dropping 0x40 after 1000 of the 3000 ms ends the search without a result: the position stays
    // 77 and is not set to 0.
    ASSERT_TRUE(writePort(0x22C, 0));
    EXPECT_EQ(readPort(0x22C) & 0x10, 0);
    EXPECT_EQ(getInt(IOCTL_GET_A_POSITION), 77);
}

TEST_F(SimulatedCardTest, ClockedMotionRateFollowsTheSpeedLevel) {
    TTestClock clock;
    TScopedClock scoped(clock);
    card.SetRunMode(TSimulatedCard::TRunMode::Clocked);
    card.SetMoveSpeed(16);
    // The full speed of 16 then belongs to level 15, and lower levels get (level + 1) / 16 of it:
    // 8 units per ms at level 7 and 1 at level 0, which gives 80 and 10 units after 10 ms.
    card.SetSpeedFollowsLevel(true);
    const struct {
        int level;
        int32_t after10ms;
    } cases[] = {{15, 160}, {7, 80}, {0, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        // The level is written inverted in the low four bits: level 15 goes out as 0 and level 0
        // as 15.
        ASSERT_TRUE(writePort(0x236, uint8_t(0x30 | (15 - c.level))));
        card.SetPositionDirect(AxisX, 0);
        runMove(MakeAxisCoor(10000, 0, 0, 0, 0));
        clock.Advance(10);
        card.Poll();
        EXPECT_EQ(card.Position(AxisX), c.after10ms);
        EXPECT_TRUE(card.IsMoving());
        // The move of 10000 is far from finished, so it is stopped before the next round sets a
        // new level and puts the axis back to 0.
        ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 0)); // stopped half-way
        EXPECT_FALSE(card.IsMoving());
    }
}

TEST_F(SimulatedCardTest, TouchIsReportedAtTheWorkEdge) {
    card.SetWorkEdge(AxisY, -200, -1);
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 0);
    // Ends exactly on the edge, which already counts as contact. The touching call reports this
    // whether or not touch stop is on; only the halting of motions depends on that setting.
    runMove(MakeAxisCoor(0, -200, 0, 0, 0)); // touch stop is off: the move runs on
    EXPECT_EQ(card.Status(), 40);
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 36);
    card.ClearWorkEdge();
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 0);
}

// ---- Cutting with step codes ---------------------------------------------------------------

TEST_F(SimulatedCardTest, StepCodesRunDuringACut) {
    // Mode 2 with the gate open makes the card run step codes as they arrive. A code has base-3
    // digits worth 81, 27, 9 and 3 for X, Y, U and V: 0 stands still, 1 steps minus, 2 steps plus.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    // 81*2 + 27*1 = +X -Y; 9*2 + 3*2 = +U +V.
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 189));
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 24));
    EXPECT_EQ(card.Position(), MakeAxisCoor(1, -1, 1, 1, 0));
    EXPECT_EQ(cutState(), (TDriverCutState{0, 0}));

    // A held gate keeps the step pending; a second code is refused until it ran.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState(), (TDriverCutState{0, 162}));
    // The card holds one step at a time, and a refused code must not replace it. X reaching only 2
    // and a single 162 in the executed list show that the second one was not stored.
    EXPECT_FALSE(setInt(IOCTL_PUT_STEP_CODE, 162));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    EXPECT_EQ(cutState(), (TDriverCutState{0, 0}));
    EXPECT_EQ(card.Position(AxisX), 2);
    EXPECT_EQ(card.ExecutedSteps(), (std::vector<uint8_t>{189, 24, 162}));

    // Code 0 clears a pending step; codes above 242 are refused.
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 81));
    // 0 is accepted although 81 is still waiting; it empties the place instead of being refused
    // like another step.
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 0));
    EXPECT_EQ(cutState().Pending, 0);
    // Five base-3 digits end at 242, which is 3^5 - 1.
    EXPECT_FALSE(setInt(IOCTL_PUT_STEP_CODE, 243));
}

// Leaving the cut must neither run nor drop the step that is waiting. If it were lost, the wire
// would be one step off the path after the cut goes on.
TEST_F(SimulatedCardTest, PendingStepSurvivesAStopAndRunsWhenTheCutContinues) {
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 0));
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 0)); // the cut stops
    EXPECT_EQ(cutState().Pending, 162);
    EXPECT_EQ(card.Position(AxisX), 0);
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2)); // and continues
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    EXPECT_EQ(cutState().Pending, 0);
    EXPECT_EQ(card.Position(AxisX), 1);
}

TEST_F(SimulatedCardTest, ClockedCutShowsThePendingByte) {
    TTestClock clock;
    TScopedClock scoped(clock);
    card.SetRunMode(TSimulatedCard::TRunMode::Clocked);
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    // With the clock standing still, the step cannot run within the call, so the waiting byte can
    // be read back. One millisecond later the read of the cut state runs it.
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState(), (TDriverCutState{0, 162}));
    clock.Advance(1);
    EXPECT_EQ(cutState(), (TDriverCutState{0, 0}));
    EXPECT_EQ(card.Position(AxisX), 1);
}

TEST_F(SimulatedCardTest, ScriptedCutStatusStopsTheSteps) {
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    // The status comes after two steps of the cut: the first leaves it at 0, and the second still
    // moves the axis and then reports 36.
    card.ScriptStatus(36, 2);
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState().Status, 0);
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState(), (TDriverCutState{36, 0}));
    // A code sent after the stop is accepted but not run, so X stays at 2. It moves the axis to 3
    // only after the status has been cleared and the gate opened again.
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState(), (TDriverCutState{36, 162})); // the card holds the step while stopped
    EXPECT_EQ(card.Position(AxisX), 2);
    std::vector<uint8_t> none;
    ASSERT_TRUE(call(IOCTL_CLEAR_STATUS, none, none));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    EXPECT_EQ(card.Position(AxisX), 3);

    // Without power the step is taken over but not run, and the cut state reports 38.
    card.SetPowerLost(true);
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState().Status, 38);
    EXPECT_EQ(card.Position(AxisX), 3);
}

// ---- Motion-end event ----------------------------------------------------------------------

// ---- A machine to try the program on ----------------------------------------------------------

TEST_F(SimulatedCardTest, DrumInputChangesOnlyWhileTheWireRuns) {
    TTestClock clock;
    TScopedClock scoped(clock);
    // Reads bit 0x20 of the input through a device call, which also brings the drum up to the
    // clock.
    const auto drum = [&] { return (readPort(0x229) & 0x20) != 0; };
    // The starting side is not laid down; the later checks only compare with it.
    const bool first = drum();
    clock.Advance(10000);
    EXPECT_EQ(drum(), first) << "the wire stands";
    ASSERT_TRUE(writePort(0x229, 0xEA)); // bit 2 clear: the wire runs
    // The input flips after one full traverse and returns after the next. Checking 1 ms before the
    // first flip pins the moment exactly.
    clock.Advance(TSimulatedCard::DefaultDrumTraverseMs - 1);
    EXPECT_EQ(drum(), first);
    clock.Advance(1);
    EXPECT_NE(drum(), first) << "one end of the traverse";
    clock.Advance(TSimulatedCard::DefaultDrumTraverseMs);
    EXPECT_EQ(drum(), first) << "the other end";
    // Stopped half-way, the drum goes on from there when the wire runs again.
    clock.Advance(1500);
    // The write brings the drum up to date before it stops the wire, so the 1500 ms already run
    // are kept. The 60000 ms at rest add nothing, and after the restart 1500 ms are still missing:
    // no change at 1499, the change at 1500.
    ASSERT_TRUE(writePort(0x229, 0xEE));
    clock.Advance(60000);
    EXPECT_EQ(drum(), first);
    ASSERT_TRUE(writePort(0x229, 0xEA));
    clock.Advance(1499);
    EXPECT_EQ(drum(), first);
    clock.Advance(1);
    EXPECT_NE(drum(), first);
    // A traverse of 0 keeps the drum at the side it has reached, even with the wire running.
    card.SetDrumTraverse(0);
    clock.Advance(60000);
    EXPECT_NE(drum(), first) << "a held drum";
}

// A step takes (divisor + 1) / pace ms. 100 steps at divisor 5 need 600 ms at pace 1 and 60 ms at
// pace 10; divisor 1023 at pace 4 gives 100 * 1024 / 4 = 25600.
TEST_F(SimulatedCardTest, PacedCutTakesItsStepsAtTheFeedOfTheDivisor) {
    TTestClock clock;
    TScopedClock scoped(clock);
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_MODE, 2));
    ASSERT_TRUE(setInt(IOCTL_SET_MOTION_GATE, 1));
    // 100 step codes, each read of the cut state waiting on the clock while the code is held.
    const struct {
        int pace;
        int32_t divisor;
        uint32_t ms;
    } cases[] = {{1, 5, 600}, {10, 5, 60}, {1, 0, 100}, {4, 1023, 25600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "pace " << c.pace << " divisor " << c.divisor);
        card.SetPace(c.pace);
        ASSERT_TRUE(setInt(IOCTL_SET_FEED_DIVISOR, c.divisor));
        const uint32_t start = clock.Ticks();
        const int32_t x = card.Position(AxisX);
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
            int reads = 0;
            // The test does not advance the clock itself: reading the state with a code waiting
            // lets time pass until the step is due. The bound on the reads turns a step that never
            // runs into a failure instead of an endless loop.
            while (cutState().Pending != 0 && reads < 10000)
                ++reads;
            ASSERT_LT(reads, 10000);
        }
        // At pace 10 and divisor 5 a step takes 0.6 ms, so fractions must carry over from step to
        // step. Rounding each one up to 1 ms would give 100 ms instead of 60.
        EXPECT_NEAR(double(clock.Ticks() - start), c.ms, 1.0);
        EXPECT_EQ(card.Position(AxisX) - x, 100);
    }
    card.SetPace(0);
    EXPECT_EQ(card.Pace(), 0);
    ASSERT_TRUE(setInt(IOCTL_PUT_STEP_CODE, 162));
    EXPECT_EQ(cutState().Pending, 0) << "immediate again";
}

TEST_F(SimulatedCardTest, PacedMotionRunsAtItsLevelAndEndsOnTheCardsOwnClock) {
    TTestClock clock;
    TScopedClock scoped(clock);
    card.SetPace(10);
    ASSERT_TRUE(writePort(0x236, 0x30 | (15 - 7))); // level 7: half the speed of level 15
    // Pace multiplies the machine's speed by 10, and level 7 halves it, since (7 + 1) / 16 = 1/2.
    // The move is 100 ms long at this rate.
    const int32_t perMs = TSimulatedCard::MachineMoveSpeed * 10 / 2;
    runMove(MakeAxisCoor(100 * perMs, 0, 0, 0, 0));
    clock.Advance(40);
    card.Poll();
    EXPECT_EQ(card.Position(AxisX), 40 * perMs);
    // No device call from here on: the card's own clock ends the motion.
    clock.Advance(60);
    // Waits for a signal that the card gives without being called or polled, unlike the clocked
    // moves above. The bound keeps a missing signal from blocking the test run.
    EXPECT_EQ(motionEnd.WaitFor(WaitBoundMs), TWaitResult::wrSignaled);
    EXPECT_FALSE(card.IsMoving());
    EXPECT_EQ(card.Position(AxisX), 100 * perMs);
}

TEST_F(SimulatedCardTest, WorkBlockIsTouchedInsideItAndOutsideItsHole) {
    // Two opposite corners, then the centre and radius of a round hole. Given here from the high
    // corner to the low one, so the card has to sort them.
    card.AddWorkBlock(150000, 150000, 50000, 50000, 100000, 100000, 5000); // corners in any order
    // The block's edges count as work: 50000 and 150000 touch, 49999 and 150001 do not. In the
    // hole, contact begins at exactly 5000 from the centre. On the diagonal, 3535² * 2 = 24992450
    // is still below 25000000, and 3536² * 2 = 25006592 is above it.
    const struct {
        int32_t x, y;
        int touching;
    } cases[] = {
        {49999, 100000, 0},   {50000, 100000, 36}, {150000, 150000, 36}, {150001, 150000, 0},
        {100000, 49999, 0},   {70000, 60000, 36},  {100000, 100000, 0},  {104999, 100000, 0},
        {105000, 100000, 36}, {100000, 95000, 36}, {103535, 103535, 0},  {103536, 103536, 36},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        card.SetPositionDirect(AxisX, c.x);
        card.SetPositionDirect(AxisY, c.y);
        EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), c.touching);
    }
    // With touch stop a move into the block halts at its edge; in the hole, at the hole's wall.
    ASSERT_TRUE(setInt(IOCTL_SET_TOUCH_STOP, 1));
    // Starts 10000 to the left of the block, at a height clear of the hole, so the first contact
    // is the left edge at 50000.
    card.SetPositionDirect(AxisX, 40000);
    card.SetPositionDirect(AxisY, 120000);
    runMove(MakeAxisCoor(100000, 0, 0, 0, 0));
    EXPECT_EQ(card.Status(), 36);
    EXPECT_EQ(card.Position(AxisX), 50000);
    // Starts in the middle of the hole, where nothing touches. Going down, the wall is met 5000
    // from the centre, at 95000.
    card.SetPositionDirect(AxisX, 100000);
    card.SetPositionDirect(AxisY, 100000);
    runMove(MakeAxisCoor(0, -100000, 0, 0, 0));
    EXPECT_EQ(card.Status(), 36);
    EXPECT_EQ(card.Position(AxisY), 95000);
}

TEST_F(SimulatedCardTest, PowerSignalFromOutsideReachesOnlyAWatchingCard) {
    TSimulatedCard unwatched;
    // Must come before the first raise: by default SIGUSR1 ends the process, which would take the
    // whole test run with it.
    card.WatchPowerSignal();
    ClearEventLog();
    // raise returns after the handler has run in this thread. The card shows the lost power at its
    // next poll or device call.
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    unwatched.Poll();
    EXPECT_NE(unwatched.InputPort(0x229) & 0x04, 0) << "a card that does not watch ignores it";
    EXPECT_EQ(getInt(IOCTL_IS_READY), dsNoPower);
    EXPECT_EQ(readPort(0x229) & 0x04, 0);
    ASSERT_EQ(GetEventLog().size(), 1u);
    // Compares only the beginning of the line, because more text may follow it.
    EXPECT_EQ(GetEventLog()[0].rfind("sim : Power lost (SIGUSR1)", 0), 0u);
    // A signal before the watch began is forgotten.
    card.SetPowerLost(false);
    // The signal is raised with no call to the card before the watch begins again, so it is still
    // waiting at that point. Starting the watch must discard it, or the card would lose its power
    // at once.
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    card.WatchPowerSignal();
    EXPECT_EQ(getInt(IOCTL_IS_READY), 0);
}

TEST_F(SimulatedCardTest, DeviceSettingsGiveTheMachineWithValuesHeldToTheirRange) {
    TTempFolder folder;
    folder.Write("JQVidu.ini", "[Device]\nSimulated=1\nSimulatedPace=5000\nSimulatedDrumMs=-1\n"
                               "WorkX1=50000\nWorkY1=50000\nWorkX2=150000\nWorkY2=150000\nHoleX=100000\n"
                               "HoleY=100000\nHoleRadius=5000\nSimulatedSwitches=1\n");
    // The event log is shared by the whole process, so it is emptied before the lines of this step
    // are collected.
    ClearEventLog();
    card.ApplySettings(TIniFile(folder.File("JQVidu.ini")), MakeAxisCoor(0, 0, 0, 0, 0),
                       MakeAxisCoor(250000, 320000, 0, 0, 0));
    EXPECT_EQ(card.Pace(), 1000);
    std::vector<std::string> held;
    // Cuts the changing tail off each line at the last " [". Searching from the front would stop
    // at " [Device]" and lose the text to compare.
    for (const std::string &line : GetEventLog())
        held.push_back(line.substr(0, line.rfind(" [")));
    EXPECT_EQ(held, (std::vector<std::string>{"sim : [Device] SimulatedPace=5000 out of range, 1000 used",
                                              "sim : [Device] SimulatedDrumMs=-1 out of range, 0 used"}));
    ClearEventLog();
    // The ini file left the pace at 1000. With 0 the move further down ends inside its call and
    // needs no clock.
    card.SetPace(0);
    // Y 60000 lies in the block, 40000 from the hole's centre; Y 100000 is the centre itself. Both
    // answers together show that block and hole were read from the file.
    card.SetPositionDirect(AxisX, 100000);
    card.SetPositionDirect(AxisY, 60000);
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 36);
    card.SetPositionDirect(AxisY, 100000);
    EXPECT_EQ(getInt(IOCTL_IS_TOUCHING), 0);
    // The switches stand at the travel's ends.
    runMove(MakeAxisCoor(0, 1000000, 0, 0, 0));
    // The move starts inside the hole and passes through the work, because touch stop is off. It
    // ends at the upper travel limit handed to ApplySettings.
    EXPECT_EQ(card.Status(), dsLimitPlusBase + AxisY);
    EXPECT_EQ(card.Position(AxisY), 320000);

    // Without the keys: immediate, no work, no switches.
    TSimulatedCard plain;
    folder.Write("plain.ini", "[Device]\nSimulated=1\n");
    plain.ApplySettings(TIniFile(folder.File("plain.ini")), MakeAxisCoor(0, 0, 0, 0, 0),
                        MakeAxisCoor(250000, 320000, 0, 0, 0));
    EXPECT_EQ(plain.Pace(), 0);
    // Missing keys take their defaults silently; only keys with an unusable value are logged.
    EXPECT_TRUE(GetEventLog().empty());
}

// Every key that is no integer is said in the log and takes its default, as an out-of-range one is.
TEST_F(SimulatedCardTest, DeviceSettingsThatAreNoNumberAreLoggedAndTakeTheirDefault) {
    struct Case {
        std::string key, value, line;
    };
    // 61 characters, longer than the log will quote: it shows the first 40 and then three dots.
    const std::string longValue = std::string(60, '7') + "z";
    // The whole value has to be an integer, so a number with something after it (3s, 1.5, 1e3) is
    // rejected and not read up to the first odd character. 99999999999 is made of digits only but
    // does not fit into 32 bits. ZeroMarkX falls back to the XZeroCoor written to the file, 2000.
    const Case cases[] = {
        {"SimulatedPace", "abc", "SimulatedPace=abc cannot be read, 0 used"},
        {"SimulatedDrumMs", "3s", "SimulatedDrumMs=3s cannot be read, 3000 used"},
        {"WorkX1", "1.5", "WorkX1=1.5 cannot be read, 0 used"},
        {"WorkY2", "99999999999", "WorkY2=99999999999 cannot be read, 0 used"},
        {"HoleX", "x", "HoleX=x cannot be read, 0 used"},
        {"HoleRadius", "abc", "HoleRadius=abc cannot be read, 0 used"},
        {"HoleY", longValue, "HoleY=" + std::string(40, '7') + "... cannot be read, 0 used"},
        {"SimulatedSwitches", "on", "SimulatedSwitches=on cannot be read, 0 used"},
        {"ZeroMarkX", "--5", "ZeroMarkX=--5 cannot be read, 2000 used"},
        {"ZeroMarkY", "1e3", "ZeroMarkY=1e3 cannot be read, 2500 used"},
    };
    // Valid work settings for the keys not under test, so that the bad key is the only one with
    // something to log.
    const std::vector<std::pair<std::string, std::string>> base = {
        {"WorkX1", "50000"}, {"WorkY1", "50000"}, {"WorkX2", "150000"},   {"WorkY2", "150000"},
        {"HoleX", "100000"}, {"HoleY", "100000"}, {"HoleRadius", "5000"},
    };
    TTempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        std::string ini = "[Zero]\nXZeroCoor=2000\n[Device]\nSimulated=1\n" + c.key + "=" + c.value + "\n";
        // The key under test is left out here, since a second entry with a good value would make
        // it unclear which one is read.
        for (const auto &[key, value] : base)
            if (key != c.key)
                ini += key + "=" + value + "\n";
        folder.Write("JQVidu.ini", ini);
        ClearEventLog();
        TSimulatedCard fresh;
        fresh.ApplySettings(TIniFile(folder.File("JQVidu.ini")), MakeAxisCoor(0, 0, 0, 0, 0),
                            MakeAxisCoor(250000, 320000, 0, 0, 0));
        std::vector<std::string> lines;
        for (const std::string &line : GetEventLog())
            lines.push_back(line.substr(0, line.rfind(" [")));
        // Comparing the full list also shows that nothing else was logged, for example about a
        // block that has become odd through a default of 0.
        EXPECT_EQ(lines, std::vector<std::string>{"sim : [Device] " + c.line});
    }
}

TEST(EventTest, ManualResetAndHandles) {
    auto event = std::make_unique<TEvent>();
    EXPECT_NE(event->Handle(), 0u);
    // A wait of 0 only looks at the state and returns at once: a new event is not set.
    EXPECT_EQ(event->WaitFor(0), TWaitResult::wrTimeout);
    EXPECT_TRUE(SetEventByHandle(event->Handle()));
    EXPECT_EQ(event->WaitFor(0), TWaitResult::wrSignaled);
    // The wait before did not reset the event; if it had, this one would block for good. Only
    // ResetEvent clears it.
    EXPECT_EQ(event->WaitFor(TEvent::InfiniteWait), TWaitResult::wrSignaled); // stays set
    event->ResetEvent();
    EXPECT_FALSE(event->IsSet());
    TEvent other;
    EXPECT_NE(other.Handle(), event->Handle());
    // Copied before the event is destroyed, since the handle cannot be asked for afterwards.
    const uint32_t gone = event->Handle();
    event.reset();
    EXPECT_FALSE(SetEventByHandle(gone)); // a stale handle reaches nothing
}

TEST(EventTest, SetFromAnotherThreadWakesTheWaiter) {
    TEvent event;
    // The thread may set the event before or after the wait below begins. Both orders work because
    // the event stays set.
    std::thread setter([&] { event.SetEvent(); });
    EXPECT_EQ(event.WaitFor(WaitBoundMs), TWaitResult::wrSignaled);
    // A std::thread destroyed without join ends the process, and the thread uses the local event
    // by reference. EXPECT above does not leave the test on failure, so this line is reached
    // either way.
    setter.join();
}

} // namespace
