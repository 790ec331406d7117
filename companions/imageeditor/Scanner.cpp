/*
 * Lists scanners and reads pictures from them through SANE. Both entry points start a SANE session
 * of their own and report failures as SANE's status text. A scan opens the device, then repeats
 * start, parameters and read for each frame until the device marks the last one, merging the
 * frames into one 32-bit picture. Destructors close the device and end the session on every way
 * out, so early returns need no clean-up.
 */
#include "companions/imageeditor/Scanner.h"

#include <sane/sane.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rastiv {

namespace {

// SANE started for one operation and ended with it, so nothing stays open between them.
class TSaneSession {
public:
    TSaneSession() { FStatus = sane_init(nullptr, nullptr); }
    ~TSaneSession() {
        // Only a successful sane_init is paired with sane_exit.
        if (FStatus == SANE_STATUS_GOOD) sane_exit();
    }
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;
    SANE_Status Status() const { return FStatus; }

private:
    SANE_Status FStatus;
};

// An open device for the length of a scan. It must be destroyed before its session, as handles are
// not valid after sane_exit.
class TSaneDevice {
public:
    explicit TSaneDevice(const std::string& name) { FStatus = sane_open(name.c_str(), &FHandle); }
    ~TSaneDevice() {
        if (FStatus != SANE_STATUS_GOOD) return;
        // SANE wants the scan ended by a cancel, after a complete picture as well as after a
        // failure midway, before the handle is closed.
        sane_cancel(FHandle);
        sane_close(FHandle);
    }
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;
    SANE_Status Status() const { return FStatus; }
    SANE_Handle Handle() const { return FHandle; }

private:
    SANE_Handle FHandle = nullptr;
    SANE_Status FStatus;
};

// The bytes of one frame, to its end.
SANE_Status ReadFrame(SANE_Handle handle, std::vector<uint8_t>& out) {
    uint8_t buffer[65536];
    for (;;) {
        SANE_Int got = 0;
        // A read may bring fewer bytes than asked for, so only `got` of them are appended. End of
        // file is the normal end of a frame and is turned into success.
        const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &got);
        if (status == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD) return status;
        out.insert(out.end(), buffer, buffer + got);
    }
}

// Sample x of a row at the frame's depth, as 0..255 (1-bit samples: 1 is black).
uint8_t Sample(const uint8_t* row, int32_t index, int32_t depth) {
    switch (depth) {
        case 1:
            // Bits run from the highest down: index 10 lies in byte 1, bit 5.
            return (row[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + size_t(index) * 2, 2);  // in the machine's byte order
            // The high byte is enough for eight bits: 0xABCD gives 0xAB.
            return uint8_t(v >> 8);
        }
        default:
            // Depth 8, as ScanImage refuses depths other than 1, 8 and 16 before it samples.
            return row[index];
    }
}

}  // namespace

std::vector<TScannerDevice> ScannerDevices(std::string& error) {
    std::vector<TScannerDevice> out;
    TSaneSession session;
    const SANE_Device** list = nullptr;
    SANE_Status status = session.Status();
    if (status == SANE_STATUS_GOOD) status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        error = sane_strstatus(status);
        return out;
    }
    // The list ends with a null pointer and belongs to SANE; the texts are copied into strings
    // while the session is still running.
    for (; *list; ++list)
        out.push_back({(*list)->name,
                       std::string((*list)->vendor) + " " + (*list)->model + " " + (*list)->type});
    return out;
}

bool ScanImage(const std::string& device, QImage& image, std::string& error) {
    TSaneSession session;
    if (session.Status() != SANE_STATUS_GOOD) {
        error = sane_strstatus(session.Status());
        return false;
    }
    // Declared after the session and so destroyed before it: the device closes first, then SANE
    // ends.
    TSaneDevice scanner(device);
    if (scanner.Status() != SANE_STATUS_GOOD) {
        error = sane_strstatus(scanner.Status());
        return false;
    }
    QImage picture;
    // One pass a frame; SANE needs a new sane_start for each frame of a three-pass scan.
    for (bool last = false; !last;) {
        SANE_Status status = sane_start(scanner.Handle());
        SANE_Parameters p{};
        if (status == SANE_STATUS_GOOD) status = sane_get_parameters(scanner.Handle(), &p);
        std::vector<uint8_t> bytes;
        if (status == SANE_STATUS_GOOD) status = ReadFrame(scanner.Handle(), bytes);
        if (status != SANE_STATUS_GOOD) {
            error = sane_strstatus(status);
            return false;
        }
        last = p.last_frame;
        const bool rgb = p.format == SANE_FRAME_RGB;
        const int32_t samples = rgb ? 3 : 1;
        // A hand scanner does not know its lines before the scan: as many as came.
        const int64_t lines = p.bytes_per_line > 0 ? int64_t(bytes.size()) / p.bytes_per_line : 0;
        // A row must hold all its samples: 100 RGB pixels of 8 bits take 2400 bits, so 300 bytes
        // or more a line. Padding beyond that is allowed and skipped by stepping in
        // bytes_per_line. This check keeps the sampling below inside the buffer.
        const bool depthKnown = p.depth == 1 || p.depth == 8 || p.depth == 16;
        if (p.pixels_per_line <= 0 || lines <= 0 || !depthKnown ||
            int64_t(p.pixels_per_line) * samples * p.depth > int64_t(p.bytes_per_line) * 8 ||
            p.pixels_per_line > 65536 || lines > 65536) {
            error = "The scanner sent no picture";
            return false;
        }
        // The first frame fixes the size. Black leaves the channels at zero until their own frames
        // arrive.
        if (picture.isNull()) {
            picture = QImage(p.pixels_per_line, int(lines), QImage::Format_RGB32);
            picture.fill(Qt::black);
        }
        // Each colour of a three-pass scan in its own frame; grey and RGB frames are whole.
        const int shift = p.format == SANE_FRAME_RED     ? 16
                          : p.format == SANE_FRAME_GREEN ? 8
                          : p.format == SANE_FRAME_BLUE  ? 0
                                                         : -1;
        // A later frame larger than the first is cut to the picture; a smaller one leaves the rest
        // as it was.
        for (int y = 0; y < std::min<int64_t>(lines, picture.height()); ++y) {
            const uint8_t* row = bytes.data() + size_t(y) * size_t(p.bytes_per_line);
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < std::min(p.pixels_per_line, picture.width()); ++x) {
                if (rgb) {
                    out[x] = qRgb(Sample(row, 3 * x, p.depth), Sample(row, 3 * x + 1, p.depth),
                                  Sample(row, 3 * x + 2, p.depth));
                } else if (shift < 0) {
                    const uint8_t v = Sample(row, x, p.depth);
                    out[x] = qRgb(v, v, v);
                } else {
                    // Replaces one channel and keeps the others: for green the shift is 8, so only
                    // bits 8 to 15 change.
                    out[x] = (out[x] & ~(0xFFu << shift)) | uint32_t(Sample(row, x, p.depth))
                                                                << shift;
                }
            }
        }
    }
    // The caller's image is touched only after the last frame succeeded.
    image = std::move(picture);
    return true;
}

}  // namespace rastiv
