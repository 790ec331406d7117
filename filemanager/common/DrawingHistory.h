#pragma once
// The history of opened drawings, grouped by day: today's group, yesterday's, then one group per
// earlier date. It is kept in History.txt, one line per node of the History tab's tree in its
// flat order: the root and the groups by their captions, each entry as its path, " | " and its
// date. Dates are written in the user's short date format, with the year in four digits.
#include <QDate>
#include <cstdint>
#include <string>
#include <vector>

namespace qeldesk {

int32_t DaysInMonth(int32_t month, int32_t year);
// The day before; the first of a month goes to the last day of the month before.
void PreviousDay(int32_t& year, int32_t& month, int32_t& day);

struct THistoryEntry {
    std::string Path;
    QDate Date;
};

struct THistoryGroup {
    std::string Caption;
    QDate Date;
    std::vector<THistoryEntry> Entries;
};

class TDrawingHistory {
public:
    // Entries read at most from History.txt; the later lines are dropped.
    static constexpr size_t MaxLines = 51;

    static std::string DateText(const QDate& date);
    // An invalid date when the text is none.
    static QDate ParseDate(const std::string& text);

    // The history of a first start: today's group alone.
    explicit TDrawingHistory(const QDate& today = QDate::currentDate());
    // The groups from History.txt's text: today's and yesterday's first, then the dates met.
    void Load(const std::string& text, const QDate& today = QDate::currentDate());
    // History.txt's text, lines ended by CR LF.
    std::string Text() const;

    // Adds an opened drawing to today's group unless it is there; only ".DWG" files count.
    bool Add(const std::string& path, const QDate& today = QDate::currentDate());
    // True when today's group begins with an entry of another day: the day has changed since.
    bool DayChanged(const QDate& today = QDate::currentDate()) const;

    const std::vector<THistoryGroup>& Groups() const { return FGroups; }

private:
    std::vector<THistoryGroup> FGroups;
};

}  // namespace qeldesk
