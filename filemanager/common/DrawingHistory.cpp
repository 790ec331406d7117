/*
 * Keeps the opened drawings in day groups and converts them to and from the history text. Load
 * rebuilds all groups from the text, Add puts a drawing into the first group, and Text writes
 * everything back in group order. The first group is always the one made for the day given to the
 * constructor or to Load, so after midnight it stays the old day's group until Load runs again;
 * DayChanged detects this from its first entry. DateText and ParseDate share one format, which the
 * round trip through the text depends on.
 */
#include "filemanager/common/DrawingHistory.h"

#include <QLocale>

#include "filemanager/common/FileRecords.h"

namespace qeldesk {

namespace {

constexpr const char* RootCaption = "History";

// The short date format with the year in full, so that a date reads back as the same day.
QString ShortDateFormat() {
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The check comes first because replacing "yy" inside "yyyy" would double it. "M/d/yy" becomes
    // "M/d/yyyy"; with two digits, Qt would by default read the year back as one of the 1900s.
    if (!format.contains("yyyy")) format.replace("yy", "yyyy");
    return format;
}

std::string TrimmedText(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

QDate DayBefore(const QDate& date) {
    int32_t y = date.year(), m = date.month(), d = date.day();
    PreviousDay(y, m, d);
    const QDate before(y, m, d);
    // Qt has no year 0, so the day before 1 January of year 1 isn't valid by plain counting; Qt's
    // own arithmetic steps in then.
    return before.isValid() ? before : date.addDays(-1);
}

}  // namespace

int32_t DaysInMonth(int32_t month, int32_t year) {
    switch (month) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        case 2:
            // The order of the tests matters: 2000 is caught by 400 and has 29 days, 1900 is
            // caught by 100 and has 28, 2024 reaches the last test and has 29.
            if (year % 400 == 0) return 29;
            if (year % 100 == 0) return 28;
            return year % 4 == 0 ? 29 : 28;
        default:
            return 30;
    }
}

void PreviousDay(int32_t& year, int32_t& month, int32_t& day) {
    if (day != 1) {
        --day;
        return;
    }
    // The month and year must be settled before the day is looked up: 1 March 2024 becomes month 2
    // and then day 29, and 1 January goes to 31 December of the year before.
    if (--month < 1) {
        month = 12;
        --year;
    }
    day = DaysInMonth(month, year);
}

std::string TDrawingHistory::DateText(const QDate& date) {
    return QLocale::system().toString(date, ShortDateFormat()).toStdString();
}

QDate TDrawingHistory::ParseDate(const std::string& text) {
    return QLocale::system().toDate(QString::fromStdString(text), ShortDateFormat());
}

TDrawingHistory::TDrawingHistory(const QDate& today) {
    FGroups.push_back({"Today " + DateText(today), today, {}});
}

void TDrawingHistory::Load(const std::string& text, const QDate& today) {
    const QDate yesterday = DayBefore(today);
    FGroups.clear();
    FGroups.push_back({"Today - " + DateText(today), today, {}});
    FGroups.push_back({"Yesterday - " + DateText(yesterday), yesterday, {}});
    // Points into FGroups, so it is set anew after each push_back, which may move the groups.
    THistoryGroup* current = nullptr;
    size_t taken = 0;
    size_t start = 0;
    while (start < text.size() && taken < MaxLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const size_t bar = line.find('|');
        // The root and group captions written by Text carry no bar and are skipped here without
        // counting towards MaxLines; the groups are rebuilt from the entry dates instead.
        if (bar == std::string_view::npos) continue;
        ++taken;
        // Trimming removes the blanks around the bar and the CR that splitting at LF leaves at the
        // line's end.
        THistoryEntry entry{TrimmedText(line.substr(0, bar)),
                            ParseDate(TrimmedText(line.substr(bar + 1)))};
        // An entry whose date can't be read is kept and counted as opened today.
        if (!entry.Date.isValid()) entry.Date = today;
        if (entry.Date == today) {
            FGroups[0].Entries.push_back(std::move(entry));
        } else if (entry.Date == yesterday) {
            FGroups[1].Entries.push_back(std::move(entry));
        } else {
            // Only the group added last is compared, so entries of one earlier date share a group
            // as long as no other earlier date comes between them.
            if (!current || current->Date != entry.Date) {
                FGroups.push_back({DateText(entry.Date), entry.Date, {}});
                current = &FGroups.back();
            }
            current->Entries.push_back(std::move(entry));
        }
    }
}

std::string TDrawingHistory::Text() const {
    std::string text = std::string(RootCaption) + "\r\n";
    for (const THistoryGroup& group : FGroups) {
        text += group.Caption + "\r\n";
        for (const THistoryEntry& entry : group.Entries)
            text += entry.Path + " | " + DateText(entry.Date) + "\r\n";
    }
    return text;
}

bool TDrawingHistory::Add(const std::string& path, const QDate& today) {
    if (UpperExtension(path) != ".DWG" || FGroups.empty()) return false;
    auto& entries = FGroups.front().Entries;
    // Looks for duplicates in today's group alone: a drawing also opened yesterday is listed under
    // both days. Paths are compared exactly, with letter case.
    for (const THistoryEntry& entry : entries)
        if (entry.Path == path) return false;
    entries.push_back({path, today});
    return true;
}

bool TDrawingHistory::DayChanged(const QDate& today) const {
    return !FGroups.empty() && !FGroups.front().Entries.empty() &&
           FGroups.front().Entries.front().Date != today;
}

}  // namespace qeldesk
