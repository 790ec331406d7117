#pragma once
// What the DXF writer's tests share: a written file as its group pairs and records, the test
// drawing with a writer and our reader, and an independent reader's audit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CAD/dwgdxf/DxfLoad.h"
#include "CAD/export/CADtoDXF.h"
#include "CAD/model/Converter.h"
#include "platform/core/Streams.h"
#include "tests/CAD/export/CorpusDrawings.h"
#include "tests/CAD/render/RenderScene.h"
#include "tests/support/RunCommand.h"

namespace ravlin::dxftest {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<int32_t, std::string>>;

// The pairs of an ASCII DXF file, each code line and value line without its CR LF.
inline Pairs PairsOf(const std::string& AFile) {
    Pairs pairs;
    size_t at = 0;
    auto line = [&] {
        const size_t end = AFile.find("\r\n", at);
        std::string s = AFile.substr(at, end - at);
        at = end == std::string::npos ? AFile.size() : end + 2;
        return s;
    };
    while (at < AFile.size()) {
        const int32_t code = std::stoi(line());
        pairs.emplace_back(code, line());
    }
    return pairs;
}

// The value groups of a header variable; empty when the file has none.
inline Pairs HeaderVariable(const Pairs& APairs, std::string_view AName) {
    Pairs groups;
    for (size_t i = 0; i < APairs.size(); ++i) {
        if (APairs[i].first != 9 || APairs[i].second != AName) continue;
        for (size_t j = i + 1; j < APairs.size() && APairs[j].first != 9 && APairs[j].first != 0;
             ++j)
            groups.push_back(APairs[j]);
    }
    return groups;
}

// The records of a table (or of the BLOCKS section for "BLOCK"): each record's pairs from its
// 0 group up to the next.
inline std::vector<Pairs> Records(const Pairs& APairs, std::string_view AType) {
    std::vector<Pairs> records;
    for (size_t i = 0; i < APairs.size(); ++i) {
        if (APairs[i] != std::pair<int32_t, std::string>{0, std::string(AType)}) continue;
        Pairs record;
        for (size_t j = i + 1; j < APairs.size() && APairs[j].first != 0; ++j)
            record.push_back(APairs[j]);
        records.push_back(std::move(record));
    }
    return records;
}

inline std::string ValueOf(const Pairs& ARecord, int32_t ACode) {
    for (const auto& [code, value] : ARecord)
        if (code == ACode) return value;
    return "<none>";
}

inline std::vector<std::string> NamesOf(const std::vector<Pairs>& ARecords) {
    std::vector<std::string> names;
    for (const Pairs& r : ARecords) names.push_back(ValueOf(r, 2));
    return names;
}

// The drawing of the renderer's tests (a model and a sheet, layers shown, off and frozen),
// finished as a load finishes it.
class CADtoDXFTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        conv->InitializeSectionsEnd(true);
    }
    std::string Write(TkwDWGVersion AVersion) {
        TkwCADtoDXF writer(image.get());
        writer.SetVersion(AVersion);
        platform::TMemoryStream stream;
        writer.SaveToStream(stream);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }
    // The file read back through our DXF reader.
    TkwConverterRef<> ReadBack(const std::string& AFile, std::string* AInfo = nullptr) {
        auto copy = MakeConverter<TkwDXFConverter>();
        platform::TMemoryStream stream;
        stream.WriteBuffer(AFile.data(), int64_t(AFile.size()));
        stream.SetPosition(0);
        std::string info;
        LoadDxf(*copy, stream, AInfo ? *AInfo : info);
        return copy;
    }
};

// Audits DXF files with an independent reader (python3-ezdxf, installed by the install script),
// all in one process: starting it costs more than auditing a small file. Without the reader,
// or in the sanitizer build (it writes the bytes the release build audits), the audit does not
// run and the report says why.
struct TEzdxfAudit {
    bool Available = false;
    bool Clean = false;
    std::string Report;
};

inline TEzdxfAudit AuditWithEzdxf(const std::vector<fs::path>& AFiles) {
    TEzdxfAudit out;
#ifdef QEL_UNDER_SANITIZERS
    out.Report = "the release build runs the independent audit";
    return out;
#endif
    out.Report = "python3-ezdxf is not installed";
    if (!fs::exists("/usr/bin/python3") || AFiles.empty()) return out;
    const fs::path script = AFiles.front().parent_path() / "audit_ezdxf.py";
    std::ofstream(script)
        << "import sys\n"
           "try:\n"
           "    import ezdxf\n"
           "except ImportError:\n"
           "    sys.exit(3)\n"
           "failed = False\n"
           "for name in sys.argv[1:]:\n"
           "    try:\n"
           "        errors = [e.message for e in ezdxf.readfile(name).audit().errors]\n"
           "    except Exception as e:\n"
           "        errors = [repr(e)]\n"
           "    for message in errors:\n"
           "        print(name + ': ' + message)\n"
           "    failed = failed or bool(errors)\n"
           "sys.exit(1 if failed else 0)\n";
    std::string command = "/usr/bin/python3 '" + script.string() + "'";
    for (const fs::path& file : AFiles) command += " '" + file.string() + "'";
    const qeltest::CommandResult run = qeltest::RunCommand(command);
    out.Available = run.ExitCode != 3;
    out.Clean = run.ExitCode == 0;
    out.Report = run.Output;
    return out;
}

using exporttest::THeldDrawing;

}  // namespace ravlin::dxftest
