// A stand-in for the converter library: it writes what it was asked into the target, so a test
// sees which call ran with which code. A source holding "fail" fails and writes nothing; one
// holding "silent" answers success and writes nothing.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int32_t Convert(const char* call, const char* source, const char* target, int32_t version) {
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str() == "fail") return 5;
    if (text.str() == "silent") return 0;
    std::ofstream(target, std::ios::binary | std::ios::trunc) << call << " " << version;
    return 0;
}

}  // namespace

extern "C" int32_t DWG2DWG(const char* source, const char* target, int32_t version) {
    return Convert("DWG2DWG", source, target, version);
}

extern "C" int32_t DWF2DWG(const char* source, const char* target, int32_t version) {
    return Convert("DWF2DWG", source, target, version);
}
