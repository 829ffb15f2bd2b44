/*
 * Answers a monitoring server's text requests with a fixed 168-byte snapshot of the machine and
 * cut, or with a file sent in chunks. A snapshot is filled from the machine's getters and then
 * encoded; the transfer object asks the callbacks in its sources for it and for the file bytes, so
 * it knows neither machine nor disk. A file stays in memory while the server pulls it piece by
 * piece. The picture is a widget grab compressed by libjpeg in memory and written to disk, with a
 * black image standing in when there is nothing to grab.
 */
#include "mainwindow/setup/SocketDef.h"

#include "cutting/CutThread.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/WdmDriver.h"
#include "platform/ByteStream.h"
#include "platform/Paths.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// ---- Run-state record ------------------------------------------------------------------------------

TRemoteRunBytes EncodeRemoteRunState(const TRemoteRunState &s) {
    TByteWriter w;
    // Field order and filler fix the offsets the receiver reads: these zeros put the length byte
    // at 31 and the text at 32 to 61.
    w.WriteZeros(31);
    // A length-prefixed string of at most 30 bytes in a field of 31.
    const size_t length = std::min<size_t>(s.FileName.size(), 30);
    w.WriteByte(uint8_t(length));
    for (size_t i = 0; i < length; ++i)
        w.WriteByte(uint8_t(s.FileName[i]));
    // Pads the name to its full field: a 12-byte name is followed by 18 zeros, so the next flag is
    // at offset 62 whatever the length.
    w.WriteZeros(30 - length);
    w.WriteByte(s.CutInCorner ? 1 : 0);
    w.WriteByte(s.ArcIgnore ? 1 : 0);
    w.WriteDouble(s.OffRotateAngle);
    w.WriteDouble(s.PathAngle);
    w.WriteByte(s.MirrorCode);
    // Fills offsets 81 to 87, so that the scale starts at 88; every double in the record lies on a
    // multiple of 8.
    w.WriteZeros(7);
    w.WriteDouble(s.PathScale);
    w.WriteByte(s.CutForward ? 1 : 0);
    w.WriteByte(s.OffAngleOn ? 1 : 0);
    w.WriteZeros(6);
    w.WriteDouble(s.PathLength);
    for (int32_t v : {s.Position.X, s.Position.Y, s.Position.U, s.Position.V, s.Position.Z})
        w.WriteInt32(v);
    w.WriteZeros(4);
    w.WriteDouble(s.CutSpeed);
    w.WriteDouble(s.CutLength);
    w.WriteInt32(s.RunMinutes);
    w.WriteInt32(s.SparkMinutes);
    w.WriteByte(s.RunState);
    w.WriteZeros(7);
    TRemoteRunBytes bytes{};
    // The fields add up to exactly 168 bytes. A new field has to take its room from the filler, as
    // the copy would drop anything beyond the array's end without a sign.
    std::memcpy(bytes.data(), w.Bytes().data(), std::min(bytes.size(), w.Size()));
    return bytes;
}

uint8_t RunStateCode(bool cutRunning, bool generatorOn, int cutType) {
    if (!cutRunning)
        return 0;
    if (generatorOn || cutType == 0)
        return 1;
    return 2;
}

void FillRemoteRecord(TRemoteRunState &state, const TCutThread *cut, double pathLength) {
    // Starts from the defaults, so a reused record keeps nothing of an earlier cut: while idle the
    // name is empty and the length, speed and minutes are zero.
    state = TRemoteRunState{};
    const bool running = IsCutRunning();
    state.CutInCorner = GetCutInCorner();
    state.ArcIgnore = GetArcIgnore();
    state.OffRotateAngle = GetOffRotateAngle();
    state.PathAngle = GetPathAngle();
    state.MirrorCode = uint8_t(GetMirrorMode());
    state.PathScale = GetPathScale();
    state.CutForward = GetCutForward();
    state.OffAngleOn = GetOffAngleOn();
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(state.Position);
    if (running) {
        state.FileName = ExtractFileName(GetCutFile());
        state.PathLength = pathLength;
        if (cut) {
            state.CutSpeed = cut->GetCutSpeed();
            state.CutLength = cut->GetCutLength();
            state.RunMinutes = cut->GetRunMinutes(false);
            state.SparkMinutes = cut->GetSparkMinutes(false);
        }
    }
    const THardware *hardware = MachineHardware();
    state.RunState = RunStateCode(running, hardware && hardware->IsGeneratorOn(), GetCutType());
}

// ---- Requests --------------------------------------------------------------------------------------

void TRemoteTransfer::clearStream() {
    stream_.clear();
    position_ = 0;
}

// Cuts the next piece from the held bytes. A 10000-byte file gives 4096, 4096 and 1808 bytes, then
// empty strings; reaching the end does not leave the transfer state.
std::string TRemoteTransfer::nextChunk() {
    const size_t n = std::min(RemoteChunkSize, stream_.size() - position_);
    std::string chunk = stream_.substr(position_, n);
    position_ += n;
    return chunk;
}

std::string TRemoteTransfer::HandleRemoteRequest(std::string_view request, const TRemoteSources &sources) {
    if (state_ == tsIdle) {
        const bool cutInfo = request == "InfoStart", screen = request == "GetScreen";
        if (request == "GetCoorInfo") {
            if (!sources.RunState)
                return {};
            const TRemoteRunBytes record = sources.RunState();
            return std::string(reinterpret_cast<const char *>(record.data()), record.size());
        }
        if (!cutInfo && !screen)
            return {};
        clearStream();
        const auto &load = cutInfo ? sources.LoadCutInfo : sources.MakeScreenshot;
        // Without the file there is no transfer: nothing is sent and the link stays idle.
        if (!load || !load(stream_)) {
            clearStream();
            return {};
        }
        state_ = cutInfo ? tsCutInfo : tsScreen;
        return nextChunk();
    }
    // Repeating "Next" past the end sends nothing more; the link becomes idle only by another text
    // or a reset.
    if (request == "Next")
        return nextChunk();
    clearStream();
    state_ = tsIdle;
    if (request == "Stop")
        return {};
    // A request such as "GetScreen" arriving here is only echoed, not carried out; the server has
    // to send it again, now that the link is idle.
    return std::string(request);
}

bool TRemoteReconnect::Tick(bool autoLink, bool socketActive) {
    if (!autoLink || socketActive)
        return false;
    // The count is kept, not cleared, while the link is up or automatic linking is off. With 1000
    // ticks of 100 ms, attempts are 100 seconds apart while it stays down.
    if (++counter_ < RemoteReconnectTicks)
        return false;
    counter_ = 0;
    return true;
}

// ---- JPEG --------------------------------------------------------------------------------------------

namespace {

struct TJpegError {
    // Must remain the first member: the error handler receives a pointer to it and casts that to
    // the whole structure to reach the jump buffer.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// libjpeg's default would end the process.
[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->Jump, 1);
}

// The compression itself: only plain data lives in this frame, as the error path leaves it by longjmp.
bool compressRgb(const uint8_t *rgb, int width, int height, int quality, unsigned char **out,
                 unsigned long *outSize) {
    jpeg_compress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = jpegErrorExit;
    // Returns 0 when first called; a libjpeg error comes back here with 1, so the compressor is
    // released and the caller gets false.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library takes non-const rows but only reads them when compressing. Rows must follow
        // each other at exactly width * 3 bytes.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJpeg(const QImage &image, int quality, std::string &bytes) {
    bytes.clear();
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width(), height = rgb.height();
    // Rows packed without the image's line padding.
    std::string packed(size_t(width) * size_t(height) * 3, '\0');
    // QImage aligns each line to 4 bytes: at width 565 a row holds 1695 bytes but occupies 1696,
    // so one copy of the whole image would skew the picture.
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + size_t(y) * size_t(width) * 3, rgb.constScanLine(y), size_t(width) * 3);
    // A null pointer makes jpeg_mem_dest allocate the output buffer itself and enlarge it as
    // needed.
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const bool ok = compressRgb(reinterpret_cast<const uint8_t *>(packed.data()), width, height,
                                std::clamp(quality, 1, 100), &out, &outSize);
    if (ok && out)
        bytes.assign(reinterpret_cast<const char *>(out), outSize);
    std::free(out);
    return ok && !bytes.empty();
}

namespace {

bool saveJpeg(const QImage &image, const std::string &fileName) {
    std::string bytes;
    return EncodeJpeg(image, 100, bytes) && WriteFileAtomic(fileName, bytes);
}

} // namespace

// The right and bottom edges are exclusive, so (10, 126)-(575, 650) covers 565 by 524 in widget
// coordinates. An empty or reversed rectangle fails before anything is written.
bool GrabScreenJpeg(QWidget *widget, int left, int top, int right, int bottom, const std::string &fileName) {
    if (!widget || right <= left || bottom <= top)
        return false;
    const QImage picture = widget->grab(QRect(left, top, right - left, bottom - top)).toImage();
    return saveJpeg(picture, fileName);
}

bool WriteBlankJpeg(const std::string &fileName) {
    QImage black(200, 200, QImage::Format_RGB888);
    black.fill(Qt::black);
    return saveJpeg(black, fileName);
}

bool MakeRemoteScreenshot(QWidget *mainWindow, bool runViewShown, const std::string &fileName) {
    // A failed grab or save also falls through to the black picture, so false means that this
    // could not be written either.
    if (runViewShown && GrabScreenJpeg(mainWindow, 10, 126, 575, 650, fileName))
        return true;
    return WriteBlankJpeg(fileName);
}
