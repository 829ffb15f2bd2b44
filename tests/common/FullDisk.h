// A full disk for a test: while the object lives every save fails as the system fails it when the
// disk is full (ENOSPC), and nothing reaches the disk.
#pragma once

#include "platform/Paths.h"

#include <cerrno>

class TFullDisk {
public:
    TFullDisk() {
        SetSaveFaultHook([](size_t) { return ENOSPC; });
    }
    ~TFullDisk() { SetSaveFaultHook(nullptr); }
    TFullDisk(const TFullDisk &) = delete;
    TFullDisk &operator=(const TFullDisk &) = delete;
};
