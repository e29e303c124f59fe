// Cost of the simulator's bookkeeping for a 60-second trial at line rate: eight pairs, 256 groups a
// pair, every port's counters read each second; with the argument 1 every host also refreshes its
// joins every 5 s, as the program does during traffic. Beside it, the cost of short jobs sent frame by
// frame from 60 ports at once.
#include "kvserver/SimTraffic.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Each of the eight pairs sends to its own 256 groups, so a host port joins 256 groups and its
// source streams to the same 256.
constexpr int Pairs = 8;
constexpr int Groups = 256;
// One millisecond in the simulator's picosecond time, so 10 * Ms is 10 ms and 1000 * Ms is one
// second.
constexpr int64_t Ms = 1'000'000'000; // picoseconds

// The IPv4 ones' complement sum of big-endian 16-bit words; size must be even, as it reads bytes[i
// + 1], and both callers pass 20 or 8.
uint16_t checksum(const uint8_t *bytes, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; i += 2)
        sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    // Folds the carries back in: a sum of 0x12345 becomes 0x2346.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

uint32_t groupOf(int pair, int group)
{
    return 0xEF000000u | uint32_t(pair + 1) << 16 | uint32_t(group / 256) << 8 | uint32_t(group % 256);
}

// Ethernet and IPv4 headers of a frame to a group.
void ipv4Head(uint8_t *frame, uint8_t port, uint32_t group, uint8_t protocol, uint16_t total, uint8_t ttl)
{
    // The destination is the IPv4 multicast MAC, 01:00:5E followed by the group's low 23 bits, and
    // the port number ends the source MAC; the EtherType 0x0800 marks IPv4.
    const uint8_t head[] = {0x01,
                            0x00,
                            0x5E,
                            uint8_t((group >> 16) & 0x7F),
                            uint8_t(group >> 8),
                            uint8_t(group),
                            0x0A,
                            0x3F,
                            0x5C,
                            1,
                            2,
                            port,
                            0x08,
                            0x00};
    std::memcpy(frame, head, sizeof head);
    uint8_t *ip = frame + 14;
    // A 20-byte header (0x45) from 192.168.0.port to the group; its checksum field is zero here,
    // so the sum taken after the copy is stored in bytes 10 and 11.
    const uint8_t header[] = {0x45,
                              0,
                              uint8_t(total >> 8),
                              uint8_t(total),
                              0,
                              0,
                              0,
                              0,
                              ttl,
                              protocol,
                              0,
                              0,
                              192,
                              168,
                              0,
                              port,
                              uint8_t(group >> 24),
                              uint8_t(group >> 16),
                              uint8_t(group >> 8),
                              uint8_t(group)};
    std::memcpy(ip, header, sizeof header);
    const uint16_t sum = checksum(ip, 20);
    ip[10] = uint8_t(sum >> 8);
    ip[11] = uint8_t(sum);
}

std::unique_ptr<UtNicSendBlock> joinOf(uint8_t port, uint32_t group)
{
    auto block = std::make_unique<UtNicSendBlock>();
    // Zeroing first leaves the padding from byte 42 to the 60-byte minimum at zero.
    std::memset(block.get(), 0, sizeof *block);
    block->FrameLength = 60;
    // Protocol 2 is IGMP; total length 28 is the 20-byte IP header plus the 8-byte message, with
    // TTL 1.
    ipv4Head(block->Frame, port, group, 2, 28, 1);
    uint8_t *igmp = block->Frame + 34;
    // Type 0x16 is an IGMPv2 membership report for the group; its checksum is computed over the 8
    // bytes with the checksum field still zero.
    const uint8_t message[] = {
        0x16, 0, 0, 0, uint8_t(group >> 24), uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
    std::memcpy(igmp, message, sizeof message);
    const uint16_t sum = checksum(igmp, 8);
    igmp[2] = uint8_t(sum >> 8);
    igmp[3] = uint8_t(sum);
    return block;
}

std::unique_ptr<UtTxEntry> streamEntryOf(uint8_t port, uint32_t group, uint16_t stream)
{
    auto entry = std::make_unique<UtTxEntry>();
    std::memset(entry.get(), 0, sizeof *entry);
    entry->Gap = 96;
    entry->FrameLength = 60; // 64-byte frames
    entry->StreamNumber = stream;
    // Protocol 17 is UDP; 46 bytes of IP make 60 with the Ethernet header, the 64 counting the
    // frame check sequence.
    ipv4Head(entry->Frame, port, group, 17, 46, 1);
    // UDP ports 7 to 7 and length 26, the 8-byte header plus 18 zero bytes; the zero checksum
    // means none in IPv4.
    const uint8_t udp[] = {0, 7, 0, 7, 0, 26, 0, 0};
    std::memcpy(entry->Frame + 34, udp, sizeof udp);
    return entry;
}

void Trial60Seconds(benchmark::State &state)
{
    SimConfig config;
    config.modules = {{2, 53, 4}, {3, 53, 4}, {4, 53, 4}, {5, 53, 4}};
    std::vector<SimPortInfo> ports;
    for (const SimModule &module : config.modules) {
        for (uint8_t p = 1; p <= module.ports; ++p)
            ports.push_back({module.card, p, module.type});
    }
    // Pair i: source port i, host port 8 + i.
    std::vector<std::vector<std::unique_ptr<UtNicSendBlock>>> joins(Pairs);
    std::vector<std::vector<std::unique_ptr<UtTxEntry>>> entries(Pairs);
    for (int pair = 0; pair < Pairs; ++pair) {
        for (int g = 0; g < Groups; ++g) {
            joins[pair].push_back(joinOf(uint8_t(Pairs + pair), groupOf(pair, g)));
            entries[pair].push_back(streamEntryOf(uint8_t(pair), groupOf(pair, g), uint16_t(100 + 2 * pair)));
        }
    }
    // 89,285,700 frames for each pair's job.
    const uint64_t count = 1'488'095ull * 60; // 64 bytes at 1 Gb/s for 60 s
    uint64_t received = 0;
    const bool refreshJoins = state.range(0) != 0;
    for (auto _ : state) {
        // A new simulator each iteration, so every run starts without joins or counters.
        SimTraffic traffic(config, ports, nullptr);
        for (size_t port = 0; port < ports.size(); ++port)
            traffic.setLink(port, 11);
        const auto join = [&] {
            for (int pair = 0; pair < Pairs; ++pair) {
                for (const auto &block : joins[pair])
                    traffic.nicSend(size_t(Pairs + pair), *block);
            }
        };
        // The joins go in first and 10 ms pass, so every host is a member before the sources
        // start.
        join();
        traffic.advanceTo(10 * Ms);
        for (int pair = 0; pair < Pairs; ++pair) {
            for (const auto &entry : entries[pair])
                traffic.addEntry(size_t(pair), *entry);
            traffic.startTxPkt(size_t(pair), {{}, 0, Groups - 1, count, 0, 0, 1});
        }
        // Traffic starts at 10 ms, so reading through 61 s goes past the 60 s job's end; with
        // refreshing, seconds 5 to 60 send 12 rounds of 2048 joins.
        for (int second = 1; second <= 61; ++second) {
            if (refreshJoins && second % 5 == 0)
                join();
            traffic.advanceTo(10 * Ms + second * 1000 * Ms);
            for (size_t port = 0; port < ports.size(); ++port) {
                // DoNotOptimize keeps the counter and stream replies of all 16 ports from being
                // dropped as unused.
                benchmark::DoNotOptimize(
                    traffic.portCounterMessage(port, {1, ports[port].card, ports[port].port}));
                benchmark::DoNotOptimize(
                    traffic.streamMessage(port, {1, ports[port].card, ports[port].port}));
            }
        }
        // Port index 8 is pair 0's host; only the last iteration's count is checked, and it must
        // equal the whole job.
        received = traffic.rxItemFrames(Pairs, 0);
    }
    if (received != count)
        throw std::runtime_error("the trial lost frames");
    state.counters["frames per host"] = double(received);
}
BENCHMARK(Trial60Seconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Cost of frames sent one by one: 60 ports each send a job of 4,096 frames at line rate to a group the
// next port joined, all at once, through a device whose forwarding limit is the argument.
void ShortJobsOn60Ports(benchmark::State &state)
{
    constexpr int PortCount = 60;
    SimConfig config;
    config.device.smallFrameForwardingPercent = unsigned(state.range(0));
    config.modules.clear();
    for (uint8_t card = 2; card < 2 + PortCount / 4; ++card)
        config.modules.push_back({card, 53, 4});
    std::vector<SimPortInfo> ports;
    for (const SimModule &module : config.modules) {
        for (uint8_t p = 1; p <= module.ports; ++p)
            ports.push_back({module.card, p, module.type});
    }
    std::vector<std::unique_ptr<UtNicSendBlock>> joins;
    std::vector<std::unique_ptr<UtTxEntry>> entries;
    for (int port = 0; port < PortCount; ++port) {
        // Port p's group is 239.1.0.p, joined by the next port: port 59's by port 0.
        joins.push_back(joinOf(uint8_t((port + 1) % PortCount), groupOf(0, port)));
        entries.push_back(streamEntryOf(uint8_t(port), groupOf(0, port), 100));
    }
    // Each job is exactly as long as the simulator's FrameByFrameLimit.
    const uint64_t count = SimTraffic::FrameByFrameLimit;
    uint64_t received = 0;
    for (auto _ : state) {
        SimTraffic traffic(config, ports, nullptr);
        for (size_t port = 0; port < ports.size(); ++port)
            traffic.setLink(port, 11);
        for (int port = 0; port < PortCount; ++port)
            traffic.nicSend(size_t((port + 1) % PortCount), *joins[size_t(port)]);
        traffic.advanceTo(10 * Ms);
        for (int port = 0; port < PortCount; ++port) {
            traffic.addEntry(size_t(port), *entries[size_t(port)]);
            traffic.startTxPkt(size_t(port), {{}, 0, 0, count, 0, 0, 1});
        }
        // The jobs get 10 ms of simulated time to finish.
        traffic.advanceTo(20 * Ms);
        // Port 1 receives port 0's group; only a non-zero count is required here, not the exact
        // job length.
        received = traffic.rxItemFrames(1, 0);
    }
    if (received == 0)
        throw std::runtime_error("the jobs delivered nothing");
    state.counters["frames per host"] = double(received);
}
// Forwarding limits of 100 % and 60 % of small frames.
BENCHMARK(ShortJobsOn60Ports)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
