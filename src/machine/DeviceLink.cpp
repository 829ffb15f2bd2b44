/*
 * Converts card records to and from bytes by shifting unsigned values, so the layout is
 * little-endian on any host: 0x01020304 is stored as 04 03 02 01, and negative numbers survive the
 * round trip.
 */
#include "machine/DeviceLink.h"

void PutInt32(uint8_t *bytes, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t *bytes) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(bytes[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void CutStateToBytes(const TDriverCutState &state, uint8_t bytes[DriverCutStateBytes]) {
    PutInt32(bytes, state.Status);
    bytes[4] = state.Pending;
    bytes[5] = bytes[6] = bytes[7] = 0;
}

TDriverCutState CutStateFromBytes(const uint8_t bytes[DriverCutStateBytes]) {
    return {GetInt32(bytes), bytes[4]};
}
