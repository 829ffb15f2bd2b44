// Large outputs made in pieces side by side and handed on in order, so that the result is the
// one a single pass would give, whatever the threads do.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Makes pieces 0 .. count - 1 with `make` (on up to three worker threads; it must only read what
// the caller holds still) and hands each to `out` in order, on the calling thread. `make` writes
// its piece at the start of `buffer`, which it may enlarge and which keeps its size for the next
// piece, and answers the bytes written. Stops at the first piece `out` refuses (false); true when
// all were taken. Only a few pieces are held at once.
using TPieceMaker = std::function<size_t(size_t piece, std::string &buffer)>;
bool MakePiecesInOrder(size_t count, const TPieceMaker &make,
                       const std::function<bool(std::string_view)> &out);

// The same for pieces that become ready one after the other while they are made (output that is
// still growing): `ready` is asked on a worker thread before a piece is made, waits until it can
// be made and answers true, or answers false when there is no such piece (nor any after it). It
// must come back in the end also after `out` refused a piece.
using TPieceReady = std::function<bool(size_t piece)>;
bool MakePiecesInOrder(const TPieceReady &ready, const TPieceMaker &make,
                       const std::function<bool(std::string_view)> &out);
