#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

// The process-wide store behind DataID and RawDataID: one definition per id,
// a loaded flag and the lowest and highest id of the last load. A load runs
// begin(), add() per accepted definition, finish().
template<typename Definition> class DefinitionRegistry
{
public:
    explicit DefinitionRegistry(Definition unknown)
        : m_unknown(std::move(unknown))
    {
    }

    // The definition of the id, or the unknown-id definition.
    const Definition &lookup(int id) const
    {
        const auto it = m_definitions.find(id);
        return it == m_definitions.end() ? m_unknown : it->second;
    }
    bool contains(int id) const { return m_definitions.count(id) != 0; }
    std::size_t size() const { return m_definitions.size(); }
    bool isLoaded() const { return m_loaded; }
    int lowest() const { return m_lowest; }
    int highest() const { return m_highest; }

    // Empties the registry for a new load of about `count` definitions.
    void begin(std::size_t count)
    {
        m_definitions.clear();
        m_definitions.reserve(count);
        m_loaded = false;
        m_highest = 0;
        m_lowest = 65535;
    }
    // Takes an accepted definition into the id range; false when the id is
    // already defined (the first definition stays).
    bool add(Definition definition)
    {
        const int id = definition.id;
        if (id > m_highest)
            m_highest = id;
        if (id < m_lowest)
            m_lowest = id;
        return m_definitions.emplace(id, std::move(definition)).second;
    }
    bool finish()
    {
        m_loaded = !m_definitions.empty();
        return m_loaded;
    }

private:
    std::unordered_map<int, Definition> m_definitions;
    Definition m_unknown;
    bool m_loaded = false;
    int m_lowest = 0;
    int m_highest = 0;
};
