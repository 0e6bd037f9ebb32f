/*
 * Writes and reads whole database files for CRecordFile, turning each failure into the message
 * that GetError() later returns.
 */
#include "storage/RecordFile.h"

#include "platform/FileApi.h"

#include <fstream>
#include <iterator>

namespace {

const std::string kOpenProblem = "Problem Opening Database - ";

} // namespace

bool CRecordFile::Save(const std::string& bytes, bool ownerOnly)
{
    std::string reason;
    switch (CFileApi::ReplaceFile(m_strPath, bytes, ownerOnly, reason)) {
    case CFileApi::Replaced::yes:
        return true;
    // A file that cannot be created gets the same open-problem message as a failed Load, with no
    // platform reason added.
    case CFileApi::Replaced::cannotCreate:
        m_strError = kOpenProblem + m_strPath;
        return false;
    // Falls through to the save message below, the only case that appends the platform's reason.
    case CFileApi::Replaced::cannotWrite:
        break;
    }
    m_strError = "Problem Saving Database - " + m_strPath + "\n" + reason;
    return false;
}

bool CRecordFile::Load(std::string& bytes)
{
    std::ifstream file(m_strPath, std::ios::binary);
    if (!file.is_open()) {
        m_strError = kOpenProblem + m_strPath;
        return false;
    }
    // Copies every byte up to end of file; binary mode keeps the stored bytes unchanged.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        m_strError = "Problem Reading Database - " + m_strPath;
        return false;
    }
    return true;
}
