#pragma once
// The engine's string list: lines with an object slot each, optionally kept sorted (binary
// search, duplicates policy, case sensitivity), with Name=Value lines and text forms.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/TypedLists.h"
#include "platform/core/Exception.h"

namespace ravlin {

class EStringListError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The line break of the list's text form unless a list sets its own.
inline constexpr std::string_view sLineBreak = "\r\n";

class TkwStringList {
public:
    // Compares lines Index1 and Index2 of List; negative, zero or positive.
    using TStringListSortCompare =
        std::function<int(const TkwStringList& list, int index1, int index2)>;

    TkwStringList() = default;
    virtual ~TkwStringList() = default;
    TkwStringList(const TkwStringList&) = default;
    TkwStringList& operator=(const TkwStringList&) = default;

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const;
    // Raises on a sorted list: a line may not move by being rewritten.
    void SetStrings(int index, std::string s);
    void* Objects(int index) const;
    void SetObjects(int index, void* obj);
    template <typename T>
    T* ObjectAs(int index) const {
        return static_cast<T*>(Objects(index));
    }
    // The object slot holding a number in place of an object.
    static void* IntToObject(intptr_t value) { return reinterpret_cast<void*>(value); }
    static intptr_t ObjectToInt(void* obj) { return reinterpret_cast<intptr_t>(obj); }
    intptr_t IntObject(int index) const { return ObjectToInt(Objects(index)); }

    // On a sorted list: the duplicates policy decides; the index of the line added, or of the
    // equal line already held when nothing is added.
    int Add(std::string s) { return AddObject(std::move(s), nullptr); }
    virtual int AddObject(std::string s, void* obj);
    void AddStrings(const TkwStringList& source);
    void Assign(const TkwStringList& source);
    // Raises on a sorted list.
    void Insert(int index, std::string s) { InsertObject(index, std::move(s), nullptr); }
    void InsertObject(int index, std::string s, void* obj);
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

    int IndexOf(std::string_view s) const;
    virtual int IndexOfName(std::string_view name) const;
    int IndexOfObject(const void* obj) const;
    // Binary search of a sorted list: true with the index of the equal line (the first of an
    // equal run when duplicates are accepted), else false with the index where s belongs.
    virtual bool Find(std::string_view s, int& index) const;

    virtual void Sort();
    void CustomSort(const TStringListSortCompare& compare);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    // The order of the list: the user-locale comparison, with or without case.
    virtual int CompareStrings(std::string_view a, std::string_view b) const;

    // Name=Value lines. A line without the separator has an empty name and value.
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char value) { nameValueSeparator_ = value; }
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);
    std::string Values(std::string_view name) const;
    // An empty value deletes the line of that name; otherwise the line is rewritten or added.
    void SetValues(std::string_view name, std::string_view value);

    // Text form: each line followed by the line break. Reading with the default line break
    // splits at CR LF, CR and LF alike; a final line break adds no empty line.
    const std::string& LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::string value) { lineBreak_ = std::move(value); }
    std::string Text() const;
    void SetText(std::string_view text);

    // Delimited text: items between Delimiter, quoted with QuoteChar when they hold it, the
    // delimiter or (unless StrictDelimiter) a blank or a control character.
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char value) { delimiter_ = value; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char value) { quoteChar_ = value; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // The delimited text with ",", '"' and blanks as separators.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    struct Item {
        std::string s;
        void* obj = nullptr;
        const std::string& String() const { return s; }
    };

protected:
    void CheckIndex(int index) const;
    void InsertItem(int index, std::string s, void* obj);
    void QuickSort(int l, int r, const TStringListSortCompare& compare);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
    char nameValueSeparator_ = '=';
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
    std::string lineBreak_{sLineBreak};
};

// A sorted, case-sensitive list of Name=Value lines, duplicates ignored, whose name search is
// a binary search when sorted.
class TkwStringListNamed : public TkwStringList {
public:
    TkwStringListNamed();
    // The line Name=Value with AType in its object slot.
    int AddNameValue(std::string_view name, std::string_view value, uint32_t type);
    int IndexOfName(std::string_view name) const override;
};

}  // namespace ravlin
