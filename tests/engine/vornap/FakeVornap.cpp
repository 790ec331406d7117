// The stand-in of the PDF converter for the quick-view tests: the "PDF" of a test already holds
// the metafile, so converting is copying. A PDF named "fail.pdf" fails to convert.
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" __attribute__((visibility("default"))) bool SavePDFtoFile(const char16_t* pdf,
                                                                     const char16_t* emf, void*,
                                                                     void*, int32_t, double) {
    namespace fs = std::filesystem;
    // char16_t paths name themselves as UTF-16 to the library.
    const fs::path from(std::u16string{pdf}), to(std::u16string{emf});
    if (from.filename() == "fail.pdf") return false;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}
