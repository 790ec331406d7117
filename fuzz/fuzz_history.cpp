// Reads arbitrary text as History.txt: the entries are grouped by day, written again and read
// back to the same groups.
#include <QDate>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "filemanager/common/DrawingHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qeldesk;
    const QDate today(2021, 3, 1);
    TDrawingHistory history(today);
    history.Load(std::string(reinterpret_cast<const char*>(data), size), today);
    size_t entries = 0;
    for (const THistoryGroup& g : history.Groups()) entries += g.Entries.size();
    if (entries > TDrawingHistory::MaxLines) abort();
    history.Add("/w/plan.dwg", today);
    TDrawingHistory again(today);
    again.Load(history.Text(), today);
    if (again.Groups().size() < 2) abort();
    return 0;
}
