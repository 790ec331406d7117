#include "filemanager/window/WildcardMasks.h"

#include <QList>
#include <QString>
#include <algorithm>

namespace qeldesk {

namespace {

std::vector<std::string> FilterList;

std::string Trimmed(std::string_view text) {
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

// Names are compared by characters, not bytes, so "?" stands for one letter of any script.
std::u32string Characters(std::string_view text) {
    QList<uint> ucs4 = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string Lower(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// "*" and "?" against a name, going back to the last star on a mismatch, so "*.dwg" finds the
// final ".dwg" of "a.dwg.dwg". Time is bounded by name length times mask length.
bool MatchCharacters(const std::u32string& name, const std::u32string& mask) {
    size_t n = 0, m = 0, starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') ++m;
    return m == mask.size();
}

}  // namespace

std::string CompleteMask(std::string_view mask) {
    std::string done = Lower(Trimmed(mask));
    bool star = done.find('*') != std::string::npos;
    bool dot = done.find('.') != std::string::npos;
    if (!star && !dot) return "*" + done + "*";
    if (star && !dot && done.back() != '*') done += '*';
    return done;
}

std::vector<std::string> SplitMaskText(std::string_view maskText) {
    if (maskText.empty()) return {"*"};
    std::string text(maskText);
    std::replace(text.begin(), text.end(), ',', ';');
    if (text.back() != ';') text += ';';
    std::vector<std::string> masks;
    size_t start = 0;
    for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', start)) {
        masks.push_back(CompleteMask(std::string_view(text).substr(start, semi - start)));
        start = semi + 1;
    }
    return masks;
}

void SetFilterMasks(std::string_view maskText) {
    FilterList.clear();
    for (std::string& mask : SplitMaskText(maskText))
        if (std::find(FilterList.begin(), FilterList.end(), mask) == FilterList.end())
            FilterList.push_back(std::move(mask));
}

bool MatchesFilterMasks(std::string_view name) {
    if (name.empty()) return true;
    if (FilterList.empty()) return false;
    std::string lower = Lower(name);
    bool included = false, hasInclusion = false;
    for (const std::string& mask : FilterList) {
        if (mask.front() == '-') {
            if (MatchesWildcard(lower, std::string_view(mask).substr(1))) return false;
        } else {
            hasInclusion = true;
            included = included || MatchesWildcard(lower, mask);
        }
    }
    return included || !hasInclusion;
}

bool MatchesWildcard(std::string_view name, std::string_view mask) {
    if (mask == "*" || mask == "*.*") return true;
    if (mask.find_first_of("*?") == std::string_view::npos) return name == mask;
    return MatchCharacters(Characters(name), Characters(mask));
}

}  // namespace qeldesk
