// The simulator's traffic tests' fixture: a source and three hosts on card 2, a group, the hosts' joins,
// the Mixed Class streams and the port counters as the program decodes them.
#pragma once

#include "SimTestKit.h"
#include "engine/EventCallback.h"

namespace SimTestKit {

inline constexpr Port Source{2, 1}, HostA{2, 2}, HostB{2, 3}, HostC{2, 4};
inline constexpr double GigabitBytes = 125'000'000;
inline const uint32_t Group = ip(239, 1, 1, 1);
// The 64-byte frames an egress queue of the default size holds: an egress offered more than it forwards
// passes them on top of its share, once its queue has filled.
inline const uint64_t QueueFrames = SimDeviceProfile{}.egressQueueBytes / 64;

inline uint32_t portIp(Port port)
{
    return ip(192, 168, port.card, port.port);
}

inline Mac macOf(Port port)
{
    return portMac(port.card, port.port);
}

// Bit of a port in the global commands' mask.
inline uint32_t maskOf(Port port)
{
    return 1u << (port.card * 4 + port.port - 9);
}

inline Bytes broadcastFrom(Port port)
{
    Bytes frame(60, 0);
    std::fill_n(frame.begin(), 6, 0xFF);
    const Mac mac = macOf(port);
    std::copy(mac.begin(), mac.end(), frame.begin() + 6);
    put16(frame, 12, 0xFFFF);
    return frame;
}

class SimTrafficTest : public SimFixture
{
protected:
    // Hosts announce their addresses and join the group; the joins take effect; counters start at 0.
    void joinHosts(const std::vector<Port> &hosts, uint32_t group = Group)
    {
        for (Port host : hosts) {
            ASSERT_EQ(sendNic(host, broadcastFrom(host)), 1);
            ASSERT_EQ(sendNic(host, igmpV2(0x16, macOf(host), portIp(host), group)), 1);
        }
        advance(10 * Ms);
        clearCounters();
    }

    static void clearCounters()
    {
        for (Port port : {Source, HostA, HostB, HostC}) {
            ASSERT_EQ(Kv_TQModule_ClearCounterStatistics(1, port.card, port.port), 1);
            ASSERT_EQ(Kv_TQModule_ClearAllStreamCounter(1, port.card, port.port), 1);
        }
    }

    // The Mixed Class streams of the source (multicast to the group, unicast to HostC), armed and started
    // by the global command, then the trial's time.
    uint64_t runMixedClass(size_t frameSize, double rate, double seconds)
    {
        const Pacing p = pacing(GigabitBytes, frameSize, rate, seconds);
        const Mac mac = macOf(Source);
        EXPECT_TRUE(addEntry(Source, multicastData(mac, portIp(Source), Group, frameSize), p.gap, 100));
        EXPECT_TRUE(addEntry(Source, unicastData(macOf(HostC), mac, frameSize), p.gap, 101));
        EXPECT_EQ(startTx(Source, 0, 1, p.count, 0), 1);
        EXPECT_EQ(Kv_QMC4_GlobalCmd_StartTx(1, maskOf(Source), 0), 1);
        advance(int64_t(seconds * 1000 + 10) * Ms);
        return p.count;
    }

    static UtPortCounters portCounters(Port port)
    {
        discardMessages();
        EXPECT_EQ(Kv_TQReadCounterStatistics(1), 1);
        UtPortCounters counters{};
        const auto m = message(KvProtocol::MsgPortCounters, port);
        EXPECT_TRUE(m && m->size() == 20 + 1372);
        if (m)
            ConvertPortCounters(m->data() + 20, counters);
        return counters;
    }
};

} // namespace SimTestKit
