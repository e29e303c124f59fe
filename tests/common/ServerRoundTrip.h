// One request to the connected server and its answer, over the hardware library's connection: the
// server's own version, a request that changes nothing on the chassis and brings no message. Once it
// returns, what the server sent before its answer has been read.
#pragma once

#include "platform/kvapi/KvClient.h"
#include "platform/kvapi/KvProtocol.h"

#include <cstdint>
#include <vector>

inline std::uint16_t serverRoundTrip()
{
    std::vector<std::uint8_t> version;
    return KvClient::instance().call(KvProtocol::Op::Kv_SYS_GetVerNum, {}, &version);
}
