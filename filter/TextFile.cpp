/*
 * Reads and writes the list files as whole texts. A read takes the file in 64 KiB chunks into one
 * string and, for lines, splits it at LF. A write builds the complete bytes first, each line
 * followed by the separator, and hands them to CFileApi::ReplaceFile. Only Append writes in place,
 * and on failure it cuts the file back to its earlier size.
 */
#include "filter/TextFile.h"

#include "platform/FileApi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

constexpr std::size_t kReadChunk = 65536;

// Reads errno, so it must run right after the failing call, before another call can change it.
std::string Describe(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Splits bytes into lines as a text-mode reader sees them: a line ends at LF,
// a CR right before that LF belongs to the break, any other CR stays in the
// line. A last line without a break counts; nothing after the last break
// makes no line.
CStringArray SplitLines(std::string_view bytes)
{
    // For example, "a\r\nb\rc\nd" gives "a", "b\rc" and "d", while "a\n" gives only "a".
    CStringArray lines;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    return lines;
}

} // namespace

bool CTextFile::ReadLines(const std::string& path, CStringArray& lines)
{
    std::string bytes;
    if (!ReadFile(path, bytes))
        return false;
    lines = SplitLines(bytes);
    return true;
}

bool CTextFile::ReadAll(const std::string& path, std::string& text)
{
    CStringArray lines;
    if (!ReadLines(path, lines))
        return false;
    text.clear();
    // Every line, the last included, gains the separator: with "\r\n", a file "a\nb" reads back as
    // "a\r\nb\r\n".
    for (const auto& line : lines)
        (text += line) += m_strSeparator;
    return true;
}

bool CTextFile::WriteLines(const std::string& path, const CStringArray& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        (bytes += line) += m_strSeparator;
    return Replace(path, bytes);
}

bool CTextFile::WriteAll(const std::string& path, const std::string& text)
{
    return Replace(path, text);
}

bool CTextFile::Append(const std::string& path, const std::string& text)
{
    m_strError.clear();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        m_strError = Describe("Cannot open", path);
        return false;
    }
    std::error_code sizeError;
    // Measured after the open, which creates a missing file, so a new file counts 0 bytes; without
    // a size no rollback is tried.
    const auto oldSize = std::filesystem::file_size(path, sizeError);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    // Described before resize_file, which could change errno.
    m_strError = Describe("Cannot write", path);
    // Take back whatever part of the text reached the file.
    if (!sizeError)
        std::filesystem::resize_file(path, oldSize, sizeError);
    return false;
}

bool CTextFile::ReadFile(const std::string& path, std::string& bytes)
{
    m_strError.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        m_strError = Describe("Cannot open", path);
        return false;
    }
    char chunk[kReadChunk];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, count);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    if (failed)
        m_strError = Describe("Cannot read", path);
    std::fclose(file);
    return !failed;
}

bool CTextFile::Replace(const std::string& path, const std::string& bytes)
{
    return CFileApi::ReplaceFile(path, bytes, false, m_strError) == CFileApi::Replaced::yes;
}
