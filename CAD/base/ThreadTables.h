#pragma once
// Tables made once a thread for each count asked for and kept while the thread lives: a
// drawing's entities ask for the same few counts again and again, and bands draw side by side.
#include <cstdint>
#include <deque>
#include <utility>

namespace ravlin {

// The table of that count made by make(count), made on the first ask on this thread. Each call
// site (each Make) keeps tables of its own; a table handed out stays where it is when another
// count is added.
template <class Table, class Make>
const Table& KeptPerThread(int32_t count, Make make) {
    thread_local std::deque<std::pair<int32_t, Table>> tables;
    for (const auto& [n, table] : tables)
        if (n == count) return table;
    return tables.emplace_back(count, make(count)).second;
}

}  // namespace ravlin
