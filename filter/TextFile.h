#pragma once

#include <string>
#include <vector>

// An ordered array of texts, one per line of a list file.
using CStringArray = std::vector<std::string>;

// A small line-oriented text file: the list files are read and written
// through it. Every operation returns false when the file cannot be opened
// (or written), with the system's reason in GetError(); a failed write
// leaves the file as it was.
class CTextFile
{
public:
    // separator ends every line written ("\r\n" for the list files).
    explicit CTextFile(std::string separator) : m_strSeparator(std::move(separator)) {}

    // Empties lines and appends every line of the file without its line
    // break (LF, or CR LF as one break). A file that cannot be opened leaves
    // lines as they were.
    bool ReadLines(const std::string& path, CStringArray& lines);
    // Empties text and appends every line of the file followed by the separator.
    bool ReadAll(const std::string& path, std::string& text);
    // Creates or replaces the file with every line followed by the separator.
    bool WriteLines(const std::string& path, const CStringArray& lines);
    // Creates or replaces the file with the bytes of text, unchanged.
    bool WriteAll(const std::string& path, const std::string& text);
    // Adds the bytes of text, unchanged, at the end of the file (created
    // when missing).
    bool Append(const std::string& path, const std::string& text);

    const std::string& GetSeparator() const { return m_strSeparator; }
    // Why the last operation failed; empty after one that succeeded.
    const std::string& GetError() const { return m_strError; }

private:
    // The whole file; false when it cannot be opened or read.
    bool ReadFile(const std::string& path, std::string& bytes);
    bool Replace(const std::string& path, const std::string& bytes);

    std::string m_strSeparator;
    std::string m_strError;
};
