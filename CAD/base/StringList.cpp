/*
 * Keeps strings, each with an untyped object pointer, in one vector, and converts them to and from
 * lines of text, delimited fields and name-value pairs. Additions go through AddObject, which in a
 * sorted list looks up the place and applies the duplicate rule; inserting at a chosen index or
 * overwriting a string is refused there. Sorting and searching share one comparison, so changing
 * its case rule sorts a sorted list again. The named list at the end starts out sorted and
 * case-sensitive and keeps a number in the object slot.
 */
#include "CAD/base/StringList.h"

#include <algorithm>

#include "CAD/base/TextCompare.h"

namespace ravlin {

namespace {

constexpr const char* kSortedListError = "Operation not allowed on sorted list";
constexpr const char* kDuplicateString = "String list does not allow duplicates";

// Bytes from 0x80 up, as in UTF-8 text, do not count as blanks, whether char is signed or not.
bool IsBlankOrControl(char c) {
    return c >= 1 && c <= ' ';
}

}  // namespace

void TkwStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TkwStringList::Strings(int index) const {
    CheckIndex(index);
    return items_[index].s;
}

// A replaced string could break the order that Find relies on, so a sorted list refuses it.
void TkwStringList::SetStrings(int index, std::string s) {
    if (sorted_) throw EStringListError(kSortedListError);
    CheckIndex(index);
    items_[index].s = std::move(s);
}

void* TkwStringList::Objects(int index) const {
    CheckIndex(index);
    return items_[index].obj;
}

void TkwStringList::SetObjects(int index, void* obj) {
    CheckIndex(index);
    items_[index].obj = obj;
}

// An unsorted list appends. In a sorted one Find sets index to the place for the string; with
// dupIgnore an equal string already there wins, and the new object is dropped along with the new
// string.
int TkwStringList::AddObject(std::string s, void* obj) {
    int index = Count();
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) throw EStringListError(kDuplicateString);
    }
    InsertItem(index, std::move(s), obj);
    return index;
}

void TkwStringList::AddStrings(const TkwStringList& source) {
    // A copy first: the source may be this list.
    std::vector<Item> copy = source.items_;
    // Goes through AddObject, so the order and duplicate rule of this list apply, not those of the
    // source. If a duplicate throws, the items before it stay added.
    for (auto& item : copy) AddObject(std::move(item.s), item.obj);
}

void TkwStringList::Assign(const TkwStringList& source) {
    if (&source == this) return;
    *this = source;
}

// An index equal to Count() is allowed and appends.
void TkwStringList::InsertObject(int index, std::string s, void* obj) {
    if (sorted_) throw EStringListError(kSortedListError);
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertItem(index, std::move(s), obj);
}

// Checks nothing: the caller must pass an index from 0 to Count() that keeps a sorted list in
// order.
void TkwStringList::InsertItem(int index, std::string s, void* obj) {
    items_.insert(items_.begin() + index, Item{std::move(s), obj});
}

// The object pointer is dropped, not freed; what it points to stays with the caller.
void TkwStringList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TkwStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[index1], items_[index2]);
}

// newIndex is the place the item has afterwards: in A B C D, Move(0, 2) first leaves B C D and
// then gives B C A D.
void TkwStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Item item = std::move(items_[curIndex]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

int TkwStringList::CompareStrings(std::string_view a, std::string_view b) const {
    // The qualified name is needed: without it the call would find this member, not the free
    // function.
    return ravlin::CompareStrings(a, b, caseSensitive_);
}

// Works by halving, so it is meaningful just while the items are in CompareStrings order.
bool TkwStringList::Find(std::string_view s, int& index) const {
    return SearchSortedList(
        Count(), duplicates_, [&](int32_t i) { return CompareStrings(items_[i].s, s); }, index);
}

int TkwStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[i].s, s) == 0) return i;
    return -1;
}

// The name is the text before the first separator. Lines without a separator never match, and of
// several equal names the first is found.
int TkwStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = items_[i].s;
        size_t p = line.find(nameValueSeparator_);
        if (p != std::string::npos &&
            CompareStrings(std::string_view(line).substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

int TkwStringList::IndexOfObject(const void* obj) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].obj == obj) return i;
    return -1;
}

// The inner scans have no bounds check: they stop at the pivot or at items already swapped, so
// compare must be consistent and give 0 for an item against itself. Equal items may change their
// order.
void TkwStringList::QuickSort(int l, int r, const TStringListSortCompare& compare) {
    while (l < r) {
        int i = l, j = r, p = (l + r) / 2;
        do {
            while (compare(*this, i, p) < 0) ++i;
            while (compare(*this, j, p) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(items_[i], items_[j]);
                // The pivot is addressed by index: follow it when it moves.
                if (p == i) {
                    p = j;
                } else if (p == j) {
                    p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(l, j, compare);
        // The left part is sorted by recursion, the right part by going round the loop.
        l = i;
    }
}

void TkwStringList::CustomSort(const TStringListSortCompare& compare) {
    if (Count() > 1) QuickSort(0, Count() - 1, compare);
}

// Stable, so strings that compare equal, such as those differing in case in a case-insensitive
// list, keep their order.
void TkwStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.s, b.s) < 0; });
}

void TkwStringList::SetSorted(bool value) {
    if (value == sorted_) return;
    // Existing items are put in order before the flag lets Find search by halves. Duplicates
    // already present stay.
    if (value) Sort();
    sorted_ = value;
}

void TkwStringList::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    // The other case rule orders strings differently, and a search in the old order could miss
    // items.
    if (sorted_) Sort();
}

std::string TkwStringList::Names(int index) const {
    const std::string& line = Strings(index);
    size_t p = line.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : line.substr(0, p);
}

// Splits at the first separator, so a=b=c has the value b=c.
std::string TkwStringList::ValueFromIndex(int index) const {
    const std::string& line = Strings(index);
    size_t p = line.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : line.substr(p + 1);
}

void TkwStringList::SetValueFromIndex(int index, std::string_view value) {
    std::string name = Names(index);
    if (value.empty()) {
        Delete(index);
        return;
    }
    std::string line = name + nameValueSeparator_;
    line += value;
    // The changed line may belong elsewhere in the order, so it is taken out and added anew with
    // its object; its index can change.
    if (sorted_) {
        void* obj = items_[index].obj;
        Delete(index);
        AddObject(std::move(line), obj);
    } else {
        items_[index].s = std::move(line);
    }
}

// An empty result stands both for a missing name and for a name with an empty value.
std::string TkwStringList::Values(std::string_view name) const {
    int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : std::string();
}

// An empty value removes the line; a name not yet present is added.
void TkwStringList::SetValues(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line(name);
    line += nameValueSeparator_;
    line += value;
    if (i < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        // Rewriting in place could break the order: the line goes in anew.
        void* obj = items_[i].obj;
        Delete(i);
        AddObject(std::move(line), obj);
    } else {
        items_[i].s = std::move(line);
    }
}

// The last line gets a line break too: items a and b give two breaks.
std::string TkwStringList::Text() const {
    std::string result;
    size_t size = 0;
    for (const auto& item : items_) size += item.s.size() + lineBreak_.size();
    result.reserve(size);
    for (const auto& item : items_) {
        result += item.s;
        result += lineBreak_;
    }
    return result;
}

void TkwStringList::SetText(std::string_view text) {
    // The text must not refer to strings of this list, because they are cleared before it is read.
    Clear();
    size_t p = 0, n = text.size();
    // With the default line break CR, LF and CR LF each end a line. A break at the very end adds
    // no empty item, but an empty line in between does.
    if (lineBreak_ == sLineBreak) {
        while (p < n) {
            size_t start = p;
            while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
            Add(std::string(text.substr(start, p - start)));
            if (p < n && text[p] == '\r') ++p;
            if (p < n && text[p] == '\n') ++p;
        }
        return;
    }
    // An empty break would be found at every position without moving on, so the whole text becomes
    // one item.
    if (lineBreak_.empty()) {
        if (n > 0) Add(std::string(text));
        return;
    }
    while (p < n) {
        size_t q = text.find(lineBreak_, p);
        if (q == std::string_view::npos) q = n;
        Add(std::string(text.substr(p, q - p)));
        p = q < n ? q + lineBreak_.size() : n;
    }
}

std::string TkwStringList::DelimitedText() const {
    // A single empty string is written as two quotes, since an empty result would read back as an
    // empty list.
    if (Count() == 1 && items_[0].s.empty()) return std::string(2, quoteChar_);
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[i].s;
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == '\0' || c == quoteChar_ || c == delimiter_ ||
                   (!strictDelimiter_ && IsBlankOrControl(c));
        });
        if (i > 0) result += delimiter_;
        if (!quote) {
            result += s;
            continue;
        }
        result += quoteChar_;
        for (char c : s) {
            // A quote inside a quoted item is doubled, so that reading does not take it for the
            // closing one.
            if (c == quoteChar_) result += quoteChar_;
            result += c;
        }
        result += quoteChar_;
    }
    return result;
}

// Unless strictDelimiter_ is set, blanks separate items as the delimiter does: with a comma as
// delimiter, "a b,c" gives three items, and in strict mode two.
void TkwStringList::SetDelimitedText(std::string_view text) {
    Clear();
    size_t p = 0, n = text.size();
    auto skipBlanks = [&] {
        if (!strictDelimiter_)
            while (p < n && IsBlankOrControl(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string s;
        if (text[p] == quoteChar_) {
            // A doubled quote stands for one; a missing closing quote takes the rest.
            ++p;
            while (p < n) {
                if (text[p] == quoteChar_) {
                    if (p + 1 < n && text[p + 1] == quoteChar_) {
                        s += quoteChar_;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            size_t start = p;
            // The cast keeps bytes from 0x80 up inside the item; as signed chars they would
            // compare below a space.
            while (p < n && text[p] != delimiter_ &&
                   (strictDelimiter_ || static_cast<unsigned char>(text[p]) > ' '))
                ++p;
            s.assign(text.substr(start, p - start));
        }
        Add(std::move(s));
        skipBlanks();
        if (p < n && text[p] == delimiter_) {
            // A delimiter as the last character means one more, empty item: "a," gives a and an
            // empty string.
            if (p + 1 == n) Add(std::string());
            ++p;
            skipBlanks();
        }
    }
}

std::string TkwStringList::CommaText() const {
    // The fresh list has the default delimiter and quote settings, so those of this list do not
    // affect the result.
    TkwStringList copy;
    copy.items_ = items_;
    return copy.DelimitedText();
}

void TkwStringList::SetCommaText(std::string_view text) {
    char delimiter = delimiter_, quote = quoteChar_;
    bool strict = strictDelimiter_;
    delimiter_ = ',';
    quoteChar_ = '"';
    strictDelimiter_ = false;
    // Adding can throw on a duplicate, and the borrowed settings must be put back then too.
    try {
        SetDelimitedText(text);
    } catch (...) {
        delimiter_ = delimiter, quoteChar_ = quote, strictDelimiter_ = strict;
        throw;
    }
    delimiter_ = delimiter, quoteChar_ = quote, strictDelimiter_ = strict;
}

TkwStringListNamed::TkwStringListNamed() {
    sorted_ = true;
    caseSensitive_ = true;
    // Whole lines are compared, so a=1 is held once while a=1 and a=2 can stand side by side.
    duplicates_ = dupIgnore;
    nameValueSeparator_ = '=';
}

// The type goes into the object slot as a number, which must not be used as an address. For a line
// already present the old type stays while duplicates are ignored.
int TkwStringListNamed::AddNameValue(std::string_view name, std::string_view value, uint32_t type) {
    std::string line(name);
    line += nameValueSeparator_;
    line += value;
    return AddObject(std::move(line), IntToObject(static_cast<intptr_t>(type)));
}

int TkwStringListNamed::IndexOfName(std::string_view name) const {
    // With sorting switched off there is no order to search by halves, so the plain scan is used.
    if (!sorted_) return TkwStringList::IndexOfName(name);
    const auto compareAt = [&](int32_t i) {
        const std::string& line = items_[i].s;
        const size_t p = line.find(nameValueSeparator_);
        const std::string_view lineName =
            p == std::string::npos ? std::string_view() : std::string_view(line).substr(0, p);
        return CompareStrings(lineName, name);
    };
    int32_t index = 0;
    return SearchSortedList(Count(), duplicates_, compareAt, index) ? index : -1;
}

}  // namespace ravlin
