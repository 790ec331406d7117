#pragma once
// The expected-counts.json beside a corpus folder's files: for each file name, an object of
// numbers, strings, arrays and nested objects. A small reader of that JSON for the tests.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qeltest {

struct JsonValue {
    enum Kind { Null, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // The member of that name; null when this is no object or has none.
    const JsonValue* Find(const std::string& name) const {
        if (kind != Object) return nullptr;
        auto it = members.find(name);
        return it == members.end() ? nullptr : &it->second;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    // False when the text is no JSON this reader knows.
    bool Parse(JsonValue& out) {
        ok_ = true;
        pos_ = 0;
        Value(out, 0);
        Blanks();
        return ok_ && pos_ == s_.size();
    }

private:
    void Blanks() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool Take(char c) {
        Blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Fail() { ok_ = false, pos_ = s_.size(); }

    void Value(JsonValue& v, int depth) {
        Blanks();
        if (pos_ >= s_.size() || depth > 64) return Fail();
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = JsonValue::Object;
            if (Take('}')) return;
            do {
                JsonValue key;
                Blanks();
                if (pos_ >= s_.size() || s_[pos_] != '"') return Fail();
                Str(key.text);
                if (!Take(':')) return Fail();
                Value(v.members[key.text], depth + 1);
            } while (ok_ && Take(','));
            if (!Take('}')) Fail();
        } else if (c == '[') {
            ++pos_;
            v.kind = JsonValue::Array;
            if (Take(']')) return;
            do {
                v.items.emplace_back();
                Value(v.items.back(), depth + 1);
            } while (ok_ && Take(','));
            if (!Take(']')) Fail();
        } else if (c == '"') {
            v.kind = JsonValue::String;
            Str(v.text);
        } else if (s_.compare(pos_, 4, "null") == 0) {
            pos_ += 4;
        } else {
            char* end = nullptr;
            v.kind = JsonValue::Number;
            v.number = std::strtod(s_.c_str() + pos_, &end);
            if (end == s_.c_str() + pos_) return Fail();
            pos_ = size_t(end - s_.c_str());
        }
    }

    // Names and values here are plain: escapes keep the escaped character.
    void Str(std::string& out) {
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
            out.push_back(s_[pos_++]);
        }
        if (pos_ >= s_.size()) return Fail();
        ++pos_;
    }

    const std::string& s_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The expected counts beside the files of a folder; null when there are none or they do not
// read.
inline std::unique_ptr<JsonValue> ExpectedCountsIn(const std::filesystem::path& folder) {
    std::ifstream in(folder / "expected-counts.json");
    if (!in) return nullptr;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto root = std::make_unique<JsonValue>();
    if (!JsonReader(text).Parse(*root) || root->kind != JsonValue::Object) return nullptr;
    return root;
}

}  // namespace qeltest
