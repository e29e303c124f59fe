// The simulated chassis: its ports, links and locks, and the answer to every library call.
// Not thread-safe: the server runs it on its one loop thread.
#pragma once

#include "kvserver/SimConfig.h"
#include "kvserver/SimTraffic.h"
#include "platform/kvapi/KvProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SimOutput
{
    enum Target
    {
        Caller,
        Everyone,
    };
    Target target;
    std::vector<uint8_t> message;
};

struct SimAnswer
{
    uint16_t result = 0;
    std::vector<uint8_t> data; // reply data (the version text)
    std::vector<SimOutput> messages;
    bool terminateServer = false;
};

class SimChassis
{
public:
    // Simulated time a request takes when only tests move the time (picoseconds): a round trip to a
    // chassis on the local network.
    static constexpr int64_t RequestTime = 20'000'000;

    explicit SimChassis(SimConfig config);
    // Shutting down sends and records what is due by the present before the recording closes.
    ~SimChassis();

    // Where the chassis and its device write what they do (drops, refusals, clamped gaps).
    void setLog(std::function<void(const std::string &)> log) { m_logSink = std::move(log); }
    // Where the faults of the simulator itself go (a capture file that can no longer be written); to the
    // log when none is set.
    void setWarningLog(std::function<void(const std::string &)> warn) { m_warningSink = std::move(warn); }

    // Opens the configured capture file, if any; false with the reason when it cannot be written.
    bool startRecording(std::string &error) { return m_traffic.startRecording(error); }
    // Why the configured capture file could not be created; empty when fine.
    const std::string &recordingError() const { return m_traffic.recordingError(); }
    // When the capture is next checked for a file that could no longer be written, and the check once it
    // is due.
    std::optional<PcapRecorder::Clock::time_point> recordingCheckDue() const
    {
        return m_traffic.recordingCheckDue();
    }
    void checkRecording() { m_traffic.checkRecording(); }

    // Simulated time in picoseconds. With a time scale X, it keeps the pace of real time while a port
    // transmits, so that traffic lasts as long as the program's real-time waits expect, and runs X
    // times as fast otherwise; with scale 0 only requests and tests move it. Only the pace of real
    // time takes it past LatestTime, far from overflowing.
    int64_t now() const;
    static constexpr int64_t LatestTime = INT64_MAX / 2;
    // Test control: moves simulated time on and runs what falls due; periodic reports to every client.
    SimAnswer advanceTime(int64_t picoseconds);
    // Simulated time the requests handled so far took (picoseconds): RequestTime each while only tests
    // move the time, none otherwise. A clock of the tests that counts it agrees with the chassis.
    int64_t timeInRequests() const { return m_timeInRequests; }
    // Periodic counter reports that are due (to every client), and the real milliseconds until the
    // next one (-1 none, or time only moves by test control).
    SimAnswer dueReports();
    int msUntilNextReport() const;

    // Clients are counted once they greeted the server. A client that leaves (disconnect or terminate)
    // first has everything due by the present sent and recorded: time moves lazily, by requests. Then
    // what it set up and did not start is dropped (its locks are freed unless configured otherwise).
    void addClient(int client);
    SimAnswer removeClient(int client);
    int clientCount() const { return static_cast<int>(m_clients.size()); }

    // The answer to one request of a greeted client.
    SimAnswer handle(int client, KvProtocol::Op op, const uint8_t *arguments, size_t size);

    std::vector<uint8_t> inventoryMessage() const;

    // Test control: forces a port's link down or lets it come up again (0x80FC to every client).
    SimAnswer setLinkUp(uint8_t card, uint8_t port, bool up);
    // Test control: the nth call (1 = the next) of op on the port answers 0 and sends nothing; card and
    // port AnyPort count the calls of op on every port (and the group and global calls of op).
    static constexpr uint8_t AnyPort = 0xFF;
    void failCall(KvProtocol::Op op, uint8_t card, uint8_t port, unsigned nth);
    // Test control: the device drops multicast from the source address (host order) from now on, or
    // forwards it again.
    void setSourceDropped(uint32_t source, bool dropped);
    // Test control: the device's join and leave delays (picoseconds) from now on.
    void setMembershipDelays(int64_t join, int64_t leave);

private:
    struct Port
    {
        uint8_t card;
        uint8_t port;
        uint8_t type;
        uint8_t media; // 255: no link the device agrees to
        bool linkUp = true;
        bool fibre = false; // a port of type 54 or 55 set to its fibre interface
        uint8_t role = 1;   // 1 master, 2 slave
        int lockOwner = 0;  // client id, 0 free
        int tableOwner = 0; // the client that last added an entry or started a job, 0 none
        uint8_t sfpMode = 0;
    };
    struct Reporting
    {
        int64_t period = 0; // 0 off
        int64_t nextDue = 0;
    };
    struct CounterGroup
    {
        std::vector<size_t> ports; // indices of m_ports
        Reporting counters;
        Reporting streams;
    };
    struct Fault
    {
        KvProtocol::Op op;
        uint8_t card;
        uint8_t port;
        unsigned remaining;
    };

    Port *findPort(uint16_t chassis, uint8_t card, uint8_t port);
    size_t indexOf(const Port &port) const { return size_t(&port - m_ports.data()); }
    KvPortId idOf(const Port &port) const { return {m_config.chassis, port.card, port.port}; }
    void log(const std::string &line) const;
    void updateLink(const Port &port);
    void appendReports(CounterGroup &group, bool counters, SimAnswer &answer, SimOutput::Target target);
    SimAnswer dispatch(int client, KvProtocol::Op op, const uint8_t *arguments, size_t size);
    SimAnswer trafficCall(Port &port, KvProtocol::Op op, KvProtocol::Reader &in);
    bool isController(uint16_t chassis, uint8_t card, uint8_t port) const;
    bool familyAnswers(char family) const;
    bool isOutdated(uint8_t card) const;
    bool takeFault(KvProtocol::Op op, uint8_t card, uint8_t port);
    bool decodePortSet(const uint8_t *arguments, size_t size, std::vector<Port *> &ports);
    uint16_t linkCode(const Port &port) const;
    SimOutput linkMessage(const Port &port, SimOutput::Target target) const;
    int64_t simulatedAt(std::chrono::steady_clock::time_point real) const;
    // Real picoseconds from the present until the simulated time `due`.
    double realPsUntil(int64_t due) const;
    // Moves the clock to `real` plus `added` simulated picoseconds and the simulation with it.
    void advanceClock(std::chrono::steady_clock::time_point real, int64_t added);

    SimAnswer lock(int client, const uint8_t *arguments, size_t size);
    SimAnswer unlock(int client, const uint8_t *arguments, size_t size);
    SimAnswer controllerStatus(char family, const uint8_t *arguments, size_t size);
    SimAnswer controllerEeprom(char family, bool hasSelector, const uint8_t *arguments, size_t size);
    SimAnswer portCall(int client, KvProtocol::Op op, const uint8_t *arguments, size_t size);
    SimAnswer groupCall(KvProtocol::Op op, const uint8_t *arguments, size_t size);
    SimAnswer globalCall(KvProtocol::Op op, const uint8_t *arguments, size_t size);

    SimConfig m_config;
    std::vector<Port> m_ports;
    std::vector<int> m_clients;
    std::vector<Fault> m_faults;
    std::function<void(const std::string &)> m_logSink;
    std::function<void(const std::string &)> m_warningSink;
    SimTraffic m_traffic;
    std::map<uint32_t, CounterGroup> m_groups;
    // The clock: simulated time m_clockTime at real time m_clockReal, at the pace of real time up to
    // m_transmitsUntil.
    std::chrono::steady_clock::time_point m_clockReal = std::chrono::steady_clock::now();
    int64_t m_clockTime = 0;
    int64_t m_transmitsUntil = INT64_MIN;
    int64_t m_timeInRequests = 0;
};
