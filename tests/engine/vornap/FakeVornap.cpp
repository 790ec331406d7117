// The stand-in of the PDF converter for the quick-view tests: the "PDF" of a test already holds
// the metafile, so converting is copying. A PDF named "fail.pdf" fails to convert.
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" __attribute__((visibility("default"))) bool SavePDFtoFile(const char* pdf,
                                                                     const char* emf, void*, void*,
                                                                     int32_t, double) {
    namespace fs = std::filesystem;
    if (fs::path(pdf).filename() == "fail.pdf") return false;
    std::error_code ec;
    fs::copy_file(pdf, emf, fs::copy_options::overwrite_existing, ec);
    return !ec;
}
