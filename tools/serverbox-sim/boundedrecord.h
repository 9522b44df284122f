#pragma once

// The simulator records what its peers asked for, for the tests to look at.
// Every record is bounded, whatever a peer sends: the latest MaxEntries
// entries, each text cut to MaxEntryBytes.
namespace BoundedRecord {

constexpr int MaxEntries = 1000;
constexpr int MaxEntryBytes = 4096;

// Appends to a list with push_back/pop_front/size, dropping the oldest
// entries beyond MaxEntries.
template<typename List, typename Entry> void append(List &list, Entry &&entry)
{
    list.push_back(static_cast<Entry &&>(entry));
    while (int(list.size()) > MaxEntries)
        list.pop_front();
}

} // namespace BoundedRecord
