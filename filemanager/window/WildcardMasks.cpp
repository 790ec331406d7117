#include "filemanager/window/WildcardMasks.h"

#include <QList>
#include <QString>
#include <algorithm>

namespace qeldesk {

std::string Trimmed(std::string_view text) {
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

namespace {

// Names are compared by characters, not bytes, so "?" stands for one letter of any script.
std::u32string Characters(std::string_view text) {
    QList<uint> ucs4 = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string Lower(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// "*" and "?" against a name in one pass. A literal after a star is taken at its first
// occurrence and never sought again, so "*.dwg" does not match "a.dwg.dwg"; nothing is ever
// tried twice, so the time is bounded by the name's length times the mask's.
// With looseQuestion, "?" moves on one character without needing one (the finder's reading).
bool MatchCharacters(const std::u32string& name, const std::u32string& mask,
                     bool looseQuestion = false) {
    const std::u32string_view text(name);
    size_t p = 0;
    bool star = false;
    for (size_t m = 0; m < mask.size();) {
        if (mask[m] == U'*') {
            star = true;
            ++m;
            continue;
        }
        if (mask[m] == U'?') {
            // "?" needs a character of its own, also behind a star.
            if (p >= text.size() && !looseQuestion) return false;
            ++p;
            ++m;
            continue;
        }
        size_t end = std::min(mask.find_first_of(U"*?", m), mask.size());
        std::u32string_view literal(mask.data() + m, end - m);
        m = end;
        if (star) {
            size_t found = p <= text.size() ? text.find(literal, p) : std::u32string_view::npos;
            if (found == std::u32string_view::npos) return false;
            p = found + literal.size();
            star = false;
        } else {
            if (p > text.size() || text.substr(p, literal.size()) != literal) return false;
            p += literal.size();
        }
    }
    return star || p == text.size();
}

// The length of the character that starts at text[at]: a whole UTF-8 sequence when one stands
// there, else the one byte, so a name that is not UTF-8 is still cut nowhere but between bytes.
size_t CharacterLength(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead >= 0xF5 || at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 1;
    return length;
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

TFilterMasks::TFilterMasks(std::string_view maskText) {
    for (std::string& mask : SplitMaskText(maskText))
        if (std::find(FMasks.begin(), FMasks.end(), mask) == FMasks.end())
            FMasks.push_back(std::move(mask));
}

bool TFilterMasks::Matches(std::string_view name) const {
    if (name.empty()) return true;
    std::string lower = Lower(name);
    bool included = false, hasInclusion = false;
    for (const std::string& mask : FMasks) {
        if (mask.front() == '-') {
            if (MatchesWildcard(lower, std::string_view(mask).substr(1))) return false;
        } else {
            hasInclusion = true;
            included = included || MatchesWildcard(lower, mask);
        }
    }
    return included || !hasInclusion;
}

bool MatchesMaskText(std::string_view maskText, std::string_view name) {
    if (maskText.empty() || name.empty()) return true;
    const std::string lower = Lower(name);
    for (const std::string& mask : SplitMaskText(maskText))
        if (MatchesWildcard(lower, mask)) return true;
    return false;
}

bool MatchesWildcard(std::string_view name, std::string_view mask) {
    if (mask == "*" || mask == "*.*") return true;
    if (mask.find_first_of("*?") == std::string_view::npos) return name == mask;
    return MatchCharacters(Characters(name), Characters(mask));
}

bool MatchesFindPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*") return true;
    if (pattern == "*.*") return name.find('.') != std::string_view::npos;
    if (pattern.find_first_of("*?") == std::string_view::npos) return name == pattern;
    return MatchCharacters(Characters(name), Characters(pattern), true);
}

std::string LowerMaskText(std::string_view text) {
    return Lower(text);
}

TTargetMask PrepareTargetMask(std::string_view target) {
    TTargetMask mask;
    if (target == "*" || target == "*.*" || target.find_first_of("*?") == std::string_view::npos) {
        mask.Tokens.emplace_back(target);
        return mask;
    }
    for (size_t i = 0; i < target.size();) {
        if (target[i] == '*' || target[i] == '?') {
            mask.Tokens.emplace_back(1, target[i]);
            // The character behind a star is a token of its own: the one the star runs up to.
            if (target[i] == '*' && i + 1 < target.size()) {
                mask.Tokens.emplace_back(1, target[i + 1]);
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        size_t end = std::min(target.find_first_of("*?", i), target.size());
        mask.Tokens.emplace_back(target.substr(i, end - i));
        i = end;
    }
    return mask;
}

std::string ApplyTargetMask(const TTargetMask& mask, std::string_view source) {
    if (mask.Tokens.empty()) return std::string(source);
    std::string result;
    size_t p = 0;
    bool star = false;
    for (const std::string& token : mask.Tokens) {
        if (token.empty()) continue;
        if (token.front() == '*') {
            star = true;
        } else if (token == "?") {
            if (p < source.size()) {
                size_t length = CharacterLength(source, p);
                result.append(source.substr(p, length));
                p += length;
            }
        } else if (star) {
            star = false;
            size_t found = p < source.size() ? source.find(token, p) : std::string_view::npos;
            if (found == std::string_view::npos) {
                if (p < source.size()) result.append(source.substr(p));
                return result;
            }
            result.append(source.substr(p, found + token.size() - p));
            p = found + token.size();
        } else {
            result += token;
        }
    }
    if (star && p < source.size()) result.append(source.substr(p));
    return result;
}

}  // namespace qeldesk
