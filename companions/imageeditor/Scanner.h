#pragma once
// Scanners through SANE: the devices it finds, and one scan from a device as a picture.
#include <string>
#include <vector>

class QImage;

namespace rastiv {

struct TScannerDevice {
    std::string Name;         // what SANE opens it by
    std::string Description;  // maker, model and type
};

// The devices SANE finds now; empty with `error` set when SANE cannot start.
std::vector<TScannerDevice> ScannerDevices(std::string& error);

// One scan from the device with its current settings: grey or colour, 1, 8 or 16 bits a sample,
// in one frame or one frame a colour; false with `error` set when it fails.
bool ScanImage(const std::string& device, QImage& image, std::string& error);

}  // namespace rastiv
