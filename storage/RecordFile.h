#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Transfer directions of CRecordFile.
enum { DB_SAVE = 0, DB_LOAD = 1 };

// Moves a list of fixed-size records to or from a database file: the
// records raw and back to back, no header, no count.
class CRecordFile
{
public:
    // DB_SAVE replaces the file by the list's records, all or nothing (with
    // ownerOnly the file is private to its owner). DB_LOAD empties the list
    // and appends one record per whole record of the file; a partial record
    // at the end is left out. False when the file cannot be opened, read or
    // written, with the reason in GetError(); a failed open leaves the list
    // as it was, a failed save leaves the file as it was.
    template <class Record>
    bool Transfer(const std::string& path, int mode, std::vector<std::unique_ptr<Record>>& list,
                  bool ownerOnly = false);

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetError() const { return m_strError; }

private:
    bool Save(const std::string& bytes, bool ownerOnly);
    // Reads the whole file; false when it cannot be opened or read.
    bool Load(std::string& bytes);

    std::string m_strPath;
    std::string m_strError;
};

template <class Record>
bool CRecordFile::Transfer(const std::string& path, int mode, std::vector<std::unique_ptr<Record>>& list,
                           bool ownerOnly)
{
    static_assert(std::is_trivially_copyable_v<Record>, "records are copied byte for byte");
    m_strPath = path;
    m_strError.clear();
    if (mode == DB_SAVE) {
        std::string bytes;
        bytes.reserve(list.size() * sizeof(Record));
        for (const auto& record : list)
            bytes.append(reinterpret_cast<const char*>(record.get()), sizeof(Record));
        return Save(bytes, ownerOnly);
    }
    std::string bytes;
    const bool read = Load(bytes);
    if (!read && bytes.empty())
        return false;
    list.clear();
    for (std::size_t offset = 0; offset + sizeof(Record) <= bytes.size(); offset += sizeof(Record)) {
        auto record = std::make_unique<Record>();
        std::memcpy(record.get(), bytes.data() + offset, sizeof(Record));
        list.push_back(std::move(record));
    }
    return read;
}
