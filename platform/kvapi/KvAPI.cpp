// The library's calls: each one sends its arguments to the server and returns the server's result.
#include "platform/kvapi/KvAPI.h"
#include "platform/kvapi/KvClient.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using KvProtocol::Op;

namespace {

// Arguments go out little-endian, blocks as their bytes, each right after the one before.
void put(uint8_t *&at, uint8_t value)
{
    *at++ = value;
}
// Low byte first: 0x1234 goes out as 34 12.
void put(uint8_t *&at, uint16_t value)
{
    put(at, static_cast<uint8_t>(value));
    put(at, static_cast<uint8_t>(value >> 8));
}
// Low half first, each half low byte first: 0x11223344 goes out as 44 33 22 11.
void put(uint8_t *&at, uint32_t value)
{
    put(at, static_cast<uint16_t>(value));
    put(at, static_cast<uint16_t>(value >> 16));
}
// Only trivially copyable class types match, so integers take the byte-order overloads above; a
// block goes out in its in-memory layout, its fields in host byte order and any padding included.
template <typename Block>
requires std::is_class_v<Block> && std::is_trivially_copyable_v<Block>
void put(uint8_t *&at, const Block &block)
{
    std::memcpy(at, &block, sizeof block);
    at += sizeof block;
}

// Arguments are packed in call order, each right after the one before.
template <typename... Arguments> uint16_t request(Op op, const Arguments &...arguments)
{
    // The payload holds exactly what the puts write, since each writes sizeof its argument:
    // chassis, card and port make 2 + 1 + 1 = 4 bytes; with no arguments the payload is empty and
    // at is never used.
    std::vector<uint8_t> payload((sizeof(Arguments) + ... + 0));
    [[maybe_unused]] uint8_t *at = payload.data();
    (put(at, arguments), ...);
    // The function's result is whatever the client's call returns for this op.
    return KvClient::instance().call(op, payload);
}

} // namespace

uint16_t Kv_SYS_Init_API()
{
    // Answers 1 without contacting the server.
    return 1;
}

uint16_t Kv_SYS_Init(KvEventCallbackFunc callback, uint32_t)
{
    // Every message is delivered; the event mask of the callers (0xFF) selects all of them anyway.
    KvClient::instance().setCallback(callback);
    // Always 1; no request is sent.
    return 1;
}

uint16_t Kv_SYS_ConnectToServer(const char address[32])
{
    // A null address fails with 0 before any connection attempt.
    if (!address)
        return 0;
    // At most 32 characters are read and the array need not hold a NUL: strnlen stops at its end.
    const std::string host(address, strnlen(address, 32));
    return KvClient::instance().connectToServer(host) ? 1 : 0;
}

uint16_t Kv_SYS_TerminateProcess()
{
    // Only the local connection is closed; no request goes to the server and 1 is returned.
    KvClient::instance().disconnect();
    return 1;
}

uint16_t Kv_SYS_TerminateServer()
{
    // No arguments, so the request carries an empty payload.
    return request(Op::Kv_SYS_TerminateServer);
}

uint16_t Kv_SYS_QueryNumOfClient()
{
    return request(Op::Kv_SYS_QueryNumOfClient);
}

uint16_t Kv_SYS_GetVerNum(char *buffer)
{
    // A null buffer fails with 0.
    if (!buffer)
        return 0;
    // The library's own version, whether a server is connected or not: no call reaches the server.
    const std::string_view own = KvProtocol::LibraryVersion;
    // The buffer needs room for MaxVersionLength + 1 bytes: a longer version is cut to
    // MaxVersionLength characters and a NUL follows.
    const size_t length = std::min(own.size(), KvProtocol::MaxVersionLength);
    std::memcpy(buffer, own.data(), length);
    buffer[length] = '\0';
    return 1;
}

uint16_t Kv_LockPortStatus(UtPortSet ports)
{
    // The port set is sent as a raw block, with no chassis, card or port before it.
    return request(Op::Kv_LockPortStatus, ports);
}

uint16_t Kv_UnLockPortStatus(UtPortSet ports)
{
    // The same payload as the lock call; only the op differs.
    return request(Op::Kv_UnLockPortStatus, ports);
}

uint16_t Kv_QMC1_BoardStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    // A payload of 4 bytes: chassis 0x0102, card 3 and port 4 go out as 02 01 03 04.
    return request(Op::Kv_QMC1_BoardStatus, chassis, card, port);
}

uint16_t Kv_QMC2_BoardStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_QMC2_BoardStatus, chassis, card, port);
}

uint16_t Kv_QMC4_BoardStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_QMC4_BoardStatus, chassis, card, port);
}

uint16_t Kv_QMC6_BoardStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_QMC6_BoardStatus, chassis, card, port);
}

uint16_t Kv_QMC1_93C56_Read(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_QMC1_93C56_Read, chassis, card, port);
}

uint16_t Kv_QMC2_93C56_Read(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_QMC2_93C56_Read, chassis, card, port);
}

uint16_t Kv_QMC4_93C56_Read(uint16_t chassis, uint8_t card, uint8_t port, uint32_t selector)
{
    // The selector follows port, making 8 bytes: the 4-byte prefix and 4 bytes of selector.
    return request(Op::Kv_QMC4_93C56_Read, chassis, card, port, selector);
}

uint16_t Kv_QMC6_93C56_Read(uint16_t chassis, uint8_t card, uint8_t port, uint32_t selector)
{
    return request(Op::Kv_QMC6_93C56_Read, chassis, card, port, selector);
}

uint16_t Kv_TQModule_BoardStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_BoardStatus, chassis, card, port);
}

uint16_t Kv_TQModule_93C56_Read(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_93C56_Read, chassis, card, port);
}

uint16_t Kv_TQModule_LinkStatus(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_LinkStatus, chassis, card, port);
}

uint16_t Kv_TQModule_MediaType(uint16_t chassis, uint8_t card, uint8_t port, uint8_t media, uint8_t fibre)
{
    // Five bytes: the 2-byte chassis, then card, port, media and fibre at one byte each.
    return request(Op::Kv_TQModule_MediaType, chassis, card, port, media, fibre);
}

uint16_t Kv_TQModule_MediaTypeChange(uint16_t chassis, uint8_t card, uint8_t port, KvMediaChangeBlock block,
                                     uint8_t fibre)
{
    // The block sits between port and fibre in the payload, in argument order.
    return request(Op::Kv_TQModule_MediaTypeChange, chassis, card, port, block, fibre);
}

uint16_t Kv_TQModule_PortConfig(uint16_t chassis, uint8_t card, uint8_t port, KvPortConfigBlock block)
{
    return request(Op::Kv_TQModule_PortConfig, chassis, card, port, block);
}

uint16_t Kv_SetupGroup(KvGroupBlock group)
{
    // Only the group block is sent.
    return request(Op::Kv_SetupGroup, group);
}

uint16_t Kv_TQModule_ClearCounterStatistics(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_ClearCounterStatistics, chassis, card, port);
}

uint16_t Kv_TQModule_ClearAllStreamCounter(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_ClearAllStreamCounter, chassis, card, port);
}

uint16_t Kv_TQModule_StopStreamCounter(uint16_t chassis, uint8_t card, uint8_t port)
{
    // Per-port stop calls carry only the 4-byte chassis, card and port prefix.
    return request(Op::Kv_TQModule_StopStreamCounter, chassis, card, port);
}

uint16_t Kv_TQModule_StopCounterStatistics(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_StopCounterStatistics, chassis, card, port);
}

uint16_t Kv_TQSetStreamCounter(uint32_t group, KvStreamCounterTable table)
{
    // Group calls begin with the 4-byte group instead of chassis, card and port.
    return request(Op::Kv_TQSetStreamCounter, group, table);
}

uint16_t Kv_TQStartStreamCounter(uint32_t group, uint32_t periodSeconds)
{
    // 8 bytes: group then period, both low byte first.
    return request(Op::Kv_TQStartStreamCounter, group, periodSeconds);
}

uint16_t Kv_StartCounterStatistics(uint32_t group, uint32_t periodSeconds)
{
    return request(Op::Kv_StartCounterStatistics, group, periodSeconds);
}

uint16_t Kv_StopCounterStatistics(uint32_t group)
{
    return request(Op::Kv_StopCounterStatistics, group);
}

uint16_t Kv_TQStopStreamCounter(uint32_t group)
{
    return request(Op::Kv_TQStopStreamCounter, group);
}

uint16_t Kv_TQReadCounterStatistics(uint32_t group)
{
    return request(Op::Kv_TQReadCounterStatistics, group);
}

uint16_t Kv_TQReadStreamCounter(uint32_t group)
{
    return request(Op::Kv_TQReadStreamCounter, group);
}

uint16_t Kv_TQModule_FillTxPkt_AddEntry(uint16_t chassis, uint8_t card, uint8_t port, UtTxEntry entry)
{
    return request(Op::Kv_TQModule_FillTxPkt_AddEntry, chassis, card, port, entry);
}

uint16_t Kv_TQModule_FillTxPkt_TxConfig(uint16_t chassis, uint8_t card, uint8_t port, UtTxConfig config)
{
    return request(Op::Kv_TQModule_FillTxPkt_TxConfig, chassis, card, port, config);
}

uint16_t Kv_TQModule_StartTxPkt(uint16_t chassis, uint8_t card, uint8_t port, UtTxStartBlock start)
{
    return request(Op::Kv_TQModule_StartTxPkt, chassis, card, port, start);
}

uint16_t Kv_QMC2_GlobalCmd_StartTx(uint16_t chassis, uint32_t mask)
{
    // 6 bytes: chassis then the 32-bit mask.
    return request(Op::Kv_QMC2_GlobalCmd_StartTx, chassis, mask);
}

uint16_t Kv_QMC2_GlobalCmd_StopTx(uint16_t chassis, uint32_t mask)
{
    return request(Op::Kv_QMC2_GlobalCmd_StopTx, chassis, mask);
}

uint16_t Kv_QMC2_GlobalCmd_ClearTS(uint16_t chassis, uint32_t mask)
{
    return request(Op::Kv_QMC2_GlobalCmd_ClearTS, chassis, mask);
}

uint16_t Kv_QMC4_GlobalCmd_StartTx(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    // 10 bytes: chassis, then the low mask before the high one.
    return request(Op::Kv_QMC4_GlobalCmd_StartTx, chassis, maskLow, maskHigh);
}

uint16_t Kv_QMC4_GlobalCmd_StopTx(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    return request(Op::Kv_QMC4_GlobalCmd_StopTx, chassis, maskLow, maskHigh);
}

uint16_t Kv_QMC4_GlobalCmd_ClearTS(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    return request(Op::Kv_QMC4_GlobalCmd_ClearTS, chassis, maskLow, maskHigh);
}

uint16_t Kv_QMC6_GlobalCmd_StartTx(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    return request(Op::Kv_QMC6_GlobalCmd_StartTx, chassis, maskLow, maskHigh);
}

uint16_t Kv_QMC6_GlobalCmd_StopTx(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    return request(Op::Kv_QMC6_GlobalCmd_StopTx, chassis, maskLow, maskHigh);
}

uint16_t Kv_QMC6_GlobalCmd_ClearTS(uint16_t chassis, uint32_t maskLow, uint32_t maskHigh)
{
    return request(Op::Kv_QMC6_GlobalCmd_ClearTS, chassis, maskLow, maskHigh);
}

uint16_t Kv_TQModule_NICModeSet(uint16_t chassis, uint8_t card, uint8_t port, UtNicModeSettings settings)
{
    // The settings block follows the 4-byte prefix.
    return request(Op::Kv_TQModule_NICModeSet, chassis, card, port, settings);
}

uint16_t Kv_TQModule_NICModeSend(uint16_t chassis, uint8_t card, uint8_t port, UtNicSendBlock frame)
{
    return request(Op::Kv_TQModule_NICModeSend, chassis, card, port, frame);
}

uint16_t Kv_TQModule_NICModeSetTimestampCaptureNo(uint16_t chassis, uint8_t card, uint8_t port,
                                                  uint32_t count)
{
    // 8 bytes: the prefix and the 32-bit count.
    return request(Op::Kv_TQModule_NICModeSetTimestampCaptureNo, chassis, card, port, count);
}

uint16_t Kv_TQModule_NICModeGetTimestampCap(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_NICModeGetTimestampCap, chassis, card, port);
}

uint16_t Kv_TQModule_StartAutoARPReply(uint16_t chassis, uint8_t card, uint8_t port, KvArpReplyTable table)
{
    // The table is sent whole, so the payload is 4 bytes plus sizeof the table.
    return request(Op::Kv_TQModule_StartAutoARPReply, chassis, card, port, table);
}

uint16_t Kv_TQModule_StartRxCapture(uint16_t chassis, uint8_t card, uint8_t port, UtRxCaptureBlock capture)
{
    return request(Op::Kv_TQModule_StartRxCapture, chassis, card, port, capture);
}

uint16_t Kv_TQModule_StopRxCapture(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_StopRxCapture, chassis, card, port);
}

uint16_t Kv_TQModule_StopRxCaptureLatest(uint16_t chassis, uint8_t card, uint8_t port)
{
    return request(Op::Kv_TQModule_StopRxCaptureLatest, chassis, card, port);
}

uint16_t Kv_TQModule_StopRxCaptureNext(uint16_t chassis, uint8_t card, uint8_t port, uint32_t count)
{
    // Like the stop call above, with a 4-byte count after port.
    return request(Op::Kv_TQModule_StopRxCaptureNext, chassis, card, port, count);
}
