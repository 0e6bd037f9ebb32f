#include "mail/SocketLink.h"

CSocketLink::~CSocketLink()
{
    Close();
}

bool CSocketLink::Create()
{
    m_hSocket = CSocketApi::CreateStream();
    return IsHeld();
}

bool CSocketLink::Connect(const std::string& host, std::uint16_t port)
{
    std::uint32_t address = CSocketApi::ParseDotted(host);
    if (address == CSocketApi::kAddressNone && !CSocketApi::Resolve(host, address))
        return false;
    return CSocketApi::Connect(m_hSocket, address, port);
}

bool CSocketLink::Send(const char* data, std::size_t count)
{
    return CSocketApi::Send(m_hSocket, data, count) != CSocketApi::kSocketError;
}

int CSocketLink::Receive(char* buffer, std::size_t count)
{
    return CSocketApi::Receive(m_hSocket, buffer, count);
}

bool CSocketLink::WaitReadable(bool& ready, unsigned timeoutMs)
{
    const int result = CSocketApi::WaitReadable(m_hSocket, timeoutMs);
    if (result < 0)
        return false;
    ready = result > 0;
    return true;
}

void CSocketLink::Close()
{
    if (!IsHeld())
        return;
    CSocketApi::Close(m_hSocket);
    m_hSocket = CSocketApi::kInvalidHandle;
}
