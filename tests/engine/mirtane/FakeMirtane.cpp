// The stand-in of the outside converter library for the conversion tests. Each call is noted,
// one line a call, in a log the tests read through FakeMirtaneLog; a conversion writes its line
// into the destination. A source named "fail.*" fails; one named "silent.*" answers success
// and writes nothing; setting a negative property fails.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;

std::string Log;

std::string Utf8(const char16_t* text) {
    return fs::path(std::u16string{text}).string();
}

int32_t Convert(const fs::path& src, const fs::path& dst, const std::string& line) {
    Log += line + "\n";
    const std::string stem = src.stem().string();
    if (stem == "fail") return 0;
    if (stem != "silent") std::ofstream(dst, std::ios::binary) << line;
    return 1;
}

}  // namespace

FAKE_EXPORT const char* FakeMirtaneLog() {
    return Log.c_str();
}

FAKE_EXPORT void FakeMirtaneClear() {
    Log.clear();
}

FAKE_EXPORT int32_t scSetProperty(int32_t property, int32_t value) {
    Log += "scSetProperty " + std::to_string(property) + " " + std::to_string(value) + "\n";
    return property >= 0;
}

FAKE_EXPORT int32_t scConvertFile(const char16_t* src, const char16_t* dst, const char16_t* format,
                                  double factor, int32_t colors, int32_t resolution) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", factor);
    return Convert(Utf8(src), Utf8(dst),
                   "scConvertFile " + Utf8(src) + " " + Utf8(dst) + " " + Utf8(format) + " " +
                       number + " " + std::to_string(colors) + " " + std::to_string(resolution));
}

FAKE_EXPORT int32_t scPDFToCAD(const char16_t* src, int32_t page, const char16_t* format,
                               const char16_t* dst) {
    return Convert(Utf8(src), Utf8(dst),
                   "scPDFToCAD " + Utf8(src) + " " + std::to_string(page) + " " + Utf8(format) +
                       " " + Utf8(dst));
}
