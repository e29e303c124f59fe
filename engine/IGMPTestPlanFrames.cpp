// Frames of the test plan: the port's frame template, IGMP reports and leaves, multicast data frames
// and the address helpers they share.
#include "engine/IGMPTestPlan.h"

#include "engine/PlanHostCalls.h"
#include "engine/PlanPortLookup.h"
#include "engine/PlanWireFormat.h"

#include <algorithm>
#include <cstring>

using namespace TestPlanSupport;

namespace {

constexpr std::size_t kMinFrameLength = 60; // without the frame check sequence
// Room for a whole frame in a single-frame send block; a Source Filter report is limited to what
// fits there after the headers.
constexpr std::size_t kNicFrameRoom = sizeof(UtNicSendBlock::Frame);
constexpr std::uint8_t kIgmpV3Destination[4] = {224, 0, 0, 22};

// The Internet checksum of a header or message whose checksum field is still 0, stored so that a
// recomputation over the finished bytes gives 0.
void storeChecksum(std::uint8_t *field, const std::uint8_t *data, std::size_t length)
{
    const std::uint16_t sum = InetChecksum(length, data);
    std::memcpy(field, &sum, 2);
}

void writeIpv4Header(std::uint8_t *ip, std::size_t optionLength, std::size_t totalLength, std::uint8_t ttl,
                     std::uint8_t protocol, const std::uint8_t source[4], const std::uint8_t destination[4])
{
    // The version goes in the high nibble and the header length, in 32-bit words, in the low one.
    // With no option that is 20 / 4 = 5, giving 0x45; a 4-byte router alert gives 24 / 4 = 6,
    // giving 0x46.
    ip[0] = static_cast<std::uint8_t>(0x40 | ((20 + optionLength) / 4));
    ip[1] = 0;
    putBe16(ip + 2, static_cast<std::uint16_t>(totalLength));
    // Identification, flags and fragment offset are all zero.
    std::memset(ip + 4, 0, 4);
    ip[8] = ttl;
    ip[9] = protocol;
    // The checksum field is zeroed here so that storeChecksum can sum the header with it included.
    ip[10] = ip[11] = 0;
    std::memcpy(ip + 12, source, 4);
    std::memcpy(ip + 16, destination, 4);
}

void addressBytes(std::uint32_t value, std::uint8_t out[4])
{
    // Most significant byte first: 0xE0000016 becomes 224, 0, 0, 22.
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// The decimal integer at the start of a part, read as _wtoi reads it.
bool readDecimalPart(QStringView part, std::uint32_t &value)
{
    qsizetype at = 0;
    // Leading spaces and one sign are accepted as _wtoi accepts them. The part counts as valid
    // only with at least one digit, nothing left over, no minus sign and a value of at most 255.
    // So " 7" and "+12" are valid, while "-0", "", "7a" and "256" are not.
    while (at < part.size() && part[at].isSpace())
        ++at;
    bool negative = false;
    if (at < part.size() && (part[at] == u'+' || part[at] == u'-'))
        negative = part[at++] == u'-';
    std::uint64_t number = 0;
    const qsizetype digitsFrom = at;
    // Accumulation stops once the number passes 32 bits, so the 64-bit value cannot overflow.
    // Digits left unread then make the part invalid, because the end is not reached.
    while (at < part.size() && part[at] >= u'0' && part[at] <= u'9' && number <= 0xFFFFFFFF)
        number = number * 10 + (part[at++].unicode() - u'0');
    // value is set even for an invalid part; ParseIpv4Text keeps only its low byte.
    value = static_cast<std::uint32_t>(negative ? 0 - number : number);
    return at > digitsFrom && at == part.size() && !negative && number <= 255;
}

} // namespace

// Fills a transmit entry with the port's address, gap and counts. The frame is broadcast from the
// port's MAC: an IPv4 packet with TTL 0x80 and protocol 1 to the gateway, whose payload starts
// with byte 8 and five zero bytes. The IGMP and data builders later overwrite this frame.
bool CIGMPTestPlan::BuildFrameTemplate(UtTxEntry &entry, std::uint16_t portIndex) const
{
    if (portIndex >= g_Session.Ports.size()) {
        log(QString::asprintf("* Port index %d names no port, no frame built.\n", portIndex));
        return false;
    }
    const UtPortRecord &record = g_Session.Ports[portIndex];
    entry.Port = {record.CID, record.BID, record.PID};
    entry.EntryNumber = 0;
    // Only 1G, 100M and 10M set a gap. Any other rate keeps the value the entry already had.
    switch (LineRateOfMedia(record.SpeedMedia)) {
    case kLineRate1G:
        entry.Gap = 500'000;
        break;
    case kLineRate100M:
        entry.Gap = 50'000;
        break;
    case kLineRate10M:
        entry.Gap = 250'000;
        break;
    default: // 10G and a link with no running speed keep the entry's gap
        break;
    }
    entry.Word12 = 96;
    entry.Word16 = 1;
    entry.Word20 = 0;
    entry.Word24 = 0;
    entry.PayloadPattern = PayloadPattern;
    entry.Words28[0] = entry.Words28[1] = entry.Words28[2] = 1;
    entry.Word34 = entry.Word36 = 0;
    entry.FrameLength = kMinFrameLength;
    entry.Word40 = entry.Word42 = 0;
    entry.StreamNumber = 1;
    entry.Word46 = 0;
    entry.FrameLength2 = kMinFrameLength;
    entry.Byte80 = 0;
    entry.Byte81 = 0xFF;
    entry.Word82 = 0xFFFF;
    std::fill(std::begin(entry.Words84), std::end(entry.Words84), 0xFFFFFFFFu);

    std::uint8_t *frame = entry.Frame;
    std::memset(frame, 0xFF, 6);
    std::memcpy(frame + 6, record.MAC, 6);
    std::size_t header = 14;
    // A tag written at offset 12 moves the EtherType from offset 12 to 16, so the header grows
    // from 14 to 18 bytes.
    if (portTagged(record)) {
        putTag(frame + 12, record.VLanPriority, record.CFI, record.VLanID);
        header = 18;
    }
    putBe16(frame + header - 2, 0x0800);
    std::uint8_t *ip = frame + header;
    std::uint8_t source[4], gateway[4];
    std::memcpy(source, &record.IPAddress, 4);
    std::memcpy(gateway, &record.GatewayIP, 4);
    writeIpv4Header(ip, 0, 46, 0x80, 0x01, source, gateway);
    // Only the 20-byte IP header is summed; the two bytes after the leading 8 stay 0.
    storeChecksum(ip + 10, ip, 20);
    const std::uint8_t echoHead[6] = {0x08, 0, 0, 0, 0, 0};
    std::memcpy(ip + 20, echoHead, sizeof echoHead);
    return true;
}

bool CIGMPTestPlan::NextGroupAddress(std::uint8_t out[4], std::uint8_t pairNumber, std::uint32_t groupIndex,
                                     std::uint8_t step) const
{
    // pairNumber counts from 1; pair 1 is TestPairs[0].
    if (pairNumber < 1 || pairNumber > kMaxTestPairs || pairNumber > TestPairs.size()) {
        log(QString::asprintf("* Test pair %d does not exist, no group address.\n", pairNumber));
        return false;
    }
    const std::uint8_t *base = TestPairs[pairNumber - 1].GroupIP;
    std::memcpy(out, base, 4);
    // Any step other than 1 returns the pair's base group unchanged.
    if (step == 1) {
        // A group past 239.255.255.255 is refused: stepping would fold it back to 224.x.x.x, a group
        // of another test.
        constexpr std::uint64_t kLastMulticastGroup = 0xEFFFFFFF;
        const std::uint64_t group = (std::uint64_t(base[0]) << 24 | std::uint64_t(base[1]) << 16 |
                                     std::uint64_t(base[2]) << 8 | base[3]) +
                                    groupIndex;
        if (group > kLastMulticastGroup) {
            log(QString::asprintf("* Group %u of test pair %d from %d.%d.%d.%d lies past 239.255.255.255; "
                                  "not sent.\n",
                                  groupIndex + 1, pairNumber, base[0], base[1], base[2], base[3]));
            return false;
        }
        StepGroupAddress(base, groupIndex, out);
    }
    // Step 1 with an index above 250 is the only case that is traced.
    if (step != 1 || groupIndex <= 250) {
        // Below index 251 a walk over the groups starts again: its lines are all still to come.
        m_tracedGroupIndex.fill(0);
        return true;
    }
    // Once per group and pair of a walk, however many ports send to it: a step of thousands of groups
    // would otherwise fill the log with copies.
    if (m_tracedGroupIndex[pairNumber - 1] != groupIndex)
        log(QString::asprintf("bf %d,%d,%d,%d -- af %d,%d,%d,%d   -idx %u \n", base[0], base[1], base[2],
                              base[3], out[0], out[1], out[2], out[3], groupIndex));
    // Storing the index here means a later call for the same pair and index, from another port,
    // finds it already traced and logs nothing.
    m_tracedGroupIndex[pairNumber - 1] = groupIndex;
    return true;
}

void CIGMPTestPlan::StepGroupAddress(const std::uint8_t base[4], std::uint32_t groupIndex,
                                     std::uint8_t out[4])
{
    const unsigned d = base[3] + (groupIndex & 0xFF);
    unsigned c = base[2] + (d >> 8) + ((groupIndex >> 8) & 0xFF);
    const unsigned b = base[1] + (c >> 8) + ((groupIndex >> 16) & 0xFF);
    unsigned a = base[0] + (b >> 8);
    // Past 239 the first byte folds back to 224 and the third byte is raised by one.
    if (a > 239) {
        a = 224;
        c += 1;
    }
    out[0] = static_cast<std::uint8_t>(a);
    out[1] = static_cast<std::uint8_t>(b);
    out[2] = static_cast<std::uint8_t>(c);
    out[3] = static_cast<std::uint8_t>(d);
}

std::size_t CIGMPTestPlan::writeFilterReport(std::uint8_t *igmp, std::size_t room, const UtPortRecord &record,
                                             std::uint32_t message) const
{
    // length starts at 8, the report header that is written after the loop.
    std::uint16_t records = 0;
    std::size_t length = 8;
    for (const UtFilterHost &host : EngineHost::instance().sourceFilterHosts()) {
        UtPortKey key{};
        // Only hosts whose label parses and names this port take part.
        if (!ParsePortLabel(host.PortLabel, key) || key.Id != record.Id())
            continue;
        for (const UtFilterGroup &group : host.Groups) {
            std::uint32_t address = 0;
            // A group that does not parse is logged and skipped; it adds no record and no bytes.
            if (!ParseIpv4Text(group.GroupAddress, address)) {
                log(QStringLiteral("* Source Filter group \"%1\" is no address, skipped.\n")
                        .arg(group.GroupAddress));
                continue;
            }
            std::vector<std::uint32_t> sources;
            // Sources are listed only for a join. A leave record carries none.
            if (message == 0) {
                for (const QString &text : group.Sources) {
                    std::uint32_t source = 0;
                    // A source that does not parse is dropped without a log line.
                    if (ParseIpv4Text(text, source))
                        sources.push_back(source);
                }
            }
            // Each record is 8 bytes plus 4 per source. For example, a group with 3 sources and
            // one with none give 8 + 20 + 8 = 36 bytes in all.
            const std::size_t recordLength = 8 + 4 * sources.size();
            if (length + recordLength > room) {
                log(QStringLiteral("* Source Filter report of %1 does not fit one frame.\n")
                        .arg(portText(record.Id())));
                return 0;
            }
            std::uint8_t *at = igmp + length;
            // In IGMPv3 record types, a join is 1 (mode is include) when Mode is 1 and 2 (mode is
            // exclude) otherwise; a leave is 3 (change to include).
            at[0] = message == 0 ? (group.Mode == 1 ? 1 : 2) : 3;
            at[1] = 0;
            putBe16(at + 2, static_cast<std::uint16_t>(sources.size()));
            addressBytes(address, at + 4);
            for (std::size_t i = 0; i < sources.size(); ++i)
                addressBytes(sources[i], at + 8 + 4 * i);
            length += recordLength;
            ++records;
        }
        // Only the first host that matches the port is used; later hosts for the same port are
        // ignored.
        break;
    }
    // The header is written last because the record count is known only now. Bytes 2 and 3 stay 0
    // for the checksum. With no matching host, an 8-byte report of 0 records is returned, and 8 is
    // not a failure.
    igmp[0] = 0x22;
    std::memset(igmp + 1, 0, 5);
    putBe16(igmp + 6, records);
    return length;
}

bool CIGMPTestPlan::BuildIgmpFrame(UtTxEntry &entry, std::uint32_t message, std::uint32_t side,
                                   std::uint16_t portIndex, std::uint8_t step, std::uint32_t groupIndex) const
{
    if (portIndex >= g_Session.Ports.size())
        return false;
    if (IgmpVersion < 1 || IgmpVersion > 3) {
        log(QString::asprintf("* IGMP version %d is not 1, 2 or 3, no report built.\n", IgmpVersion));
        return false;
    }
    const UtPortRecord &record = g_Session.Ports[portIndex];
    // side picks the pair the port belongs to as a source or as a host.
    const std::uint8_t pair = side == AsSource ? record.SourcePair : record.HostPair;
    const bool sourceFilter = IgmpVersion == 3 && TestType == TestSourceFilter;
    std::uint8_t group[4] = {};
    // For a Source Filter report the group stays 0.0.0.0. Version 3 sends to kIgmpV3Destination,
    // so that address is never used as a destination.
    if (!sourceFilter && !NextGroupAddress(group, pair, groupIndex, step)) {
        log(QStringLiteral("* Port %1 sends no IGMP frame.\n").arg(portText(record.Id())));
        return false;
    }
    return writeIgmpMessage(entry, record, message, IgmpVersion, group, sourceFilter);
}

bool CIGMPTestPlan::buildLeaveEntry(UtTxEntry &entry, const MembershipRecord::Membership &membership,
                                    std::uint16_t portIndex) const
{
    std::memset(&entry, 0, sizeof entry);
    if (!BuildFrameTemplate(entry, portIndex))
        return false;
    // The leave goes to the VLAN its report went to, whatever the port's settings are now.
    UtPortRecord record = g_Session.Ports[portIndex];
    record.VLanState = membership.Tagged ? 1 : 0;
    // The top 3 bits are the priority, bit 12 is CFI and the low 12 bits are the VLAN ID. For
    // example, 0xA00A gives priority 5, CFI 0 and VLAN 10.
    record.VLanPriority = std::uint8_t(membership.TagControl >> 13);
    record.CFI = std::uint8_t(membership.TagControl >> 12 & 1);
    record.VLanID = std::uint16_t(membership.TagControl & 0x0FFF);
    std::uint8_t group[4];
    addressBytes(membership.Group, group);
    return writeIgmpMessage(entry, record, 1, membership.Version, group, false);
}

bool CIGMPTestPlan::writeIgmpMessage(UtTxEntry &entry, const UtPortRecord &record, std::uint32_t message,
                                     std::uint8_t version, const std::uint8_t group[4],
                                     bool sourceFilter) const
{
    // The router alert option adds 4 bytes to the IP header and moves the IGMP message back by the
    // same amount.
    const std::size_t option = g_Session.RouterAlert ? 4 : 0;
    const std::uint8_t *destination = version == 3 ? kIgmpV3Destination : group;

    std::uint8_t *frame = entry.Frame;
    std::size_t header = 14;
    if (portTagged(record)) {
        putTag(frame + 12, record.VLanPriority, record.CFI, record.VLanID);
        header = 18;
    }
    putBe16(frame + header - 2, 0x0800);
    // Only the destination MAC is replaced. The source MAC at offset 6 comes from the frame
    // template.
    GroupIpToMac(frame, destination);
    std::uint8_t *ip = frame + header;
    std::uint8_t *igmp = ip + 20 + option;

    std::size_t igmpLength = 8;
    if (sourceFilter) {
        // The room left for the report is the send block minus the Ethernet header, the IP header
        // and the option.
        igmpLength = writeFilterReport(igmp, kNicFrameRoom - header - 20 - option, record, message);
        if (igmpLength == 0)
            return false;
    } else if (version == 3) {
        igmpLength = 16;
        // One group record (count 1 at byte 7) of type 2 for a join or 3 for a leave, with no
        // sources and the group at bytes 12 to 15.
        const std::uint8_t report[16] = {
            0x22, 0, 0, 0,        0,        0,        0,       1, std::uint8_t(message == 0 ? 2 : 3),
            0,    0, 0, group[0], group[1], group[2], group[3]};
        std::memcpy(igmp, report, sizeof report);
    } else {
        // A leave is 0x17 whatever the version. A report is 0x12 for version 1 and 0x16 for
        // version 2.
        igmp[0] = message == 1 ? 0x17 : (version == 1 ? 0x12 : 0x16);
        igmp[1] = 0;
        igmp[2] = igmp[3] = 0;
        std::memcpy(igmp + 4, group, 4);
    }
    std::uint8_t source[4];
    std::memcpy(source, &record.IPAddress, 4);
    // TTL 1 and protocol 2 (IGMP). For example, version 2 with a router alert gives a total length
    // of 20 + 4 + 8 = 32.
    writeIpv4Header(ip, option, 20 + option + igmpLength, 1, 2, source, destination);
    if (option) {
        const std::uint8_t routerAlert[4] = {0x94, 0x04, 0, 0};
        std::memcpy(ip + 20, routerAlert, 4);
    }
    // The IP checksum covers the option as well; the IGMP checksum covers only the message.
    storeChecksum(ip + 10, ip, 20 + option);
    storeChecksum(igmp + 2, igmp, igmpLength);

    if (sourceFilter) {
        const std::size_t content = header + 20 + option + igmpLength;
        // Only Source Filter sets the frame length; other messages keep the template's 60 bytes. A
        // join is padded up to V3ReportSize less the 4-byte FCS when that fits, so a V3ReportSize
        // of 128 gives 124 bytes.
        std::size_t length = std::max(content, kMinFrameLength);
        if (message == 0 && V3ReportSize >= kMinFrameSize && V3ReportSize - 4 <= kNicFrameRoom)
            length = std::max<std::size_t>(length, V3ReportSize - 4);
        entry.FrameLength = entry.FrameLength2 = static_cast<std::uint16_t>(length);
    }
    return true;
}

bool CIGMPTestPlan::igmpTxConfigTaken(const UtTxEntry &entry) const
{
    // When hardware is skipped the answer is true and no call is made.
    return hardwareSkipped() ||
           Kv_TQModule_FillTxPkt_TxConfig(entry.Port.CID, entry.Port.BID, entry.Port.PID, txConfig(1)) != 0;
}

bool CIGMPTestPlan::writeDataFrame(UtTxEntry &entry, std::uint32_t frameSize, const std::uint8_t group[4],
                                   std::uint8_t ttl, bool sourceFilterPorts, std::uint16_t portIndex) const
{
    if (frameSize < kMinFrameSize || frameSize > kMaxFrameSize) {
        log(QString::asprintf("* Frame size %u is outside %u-%u, no stream built.\n", frameSize,
                              kMinFrameSize, kMaxFrameSize));
        return false;
    }
    if (portIndex >= g_Session.Ports.size())
        return false;
    const UtPortRecord &record = g_Session.Ports[portIndex];
    std::uint8_t *frame = entry.Frame;
    GroupIpToMac(frame, group);
    std::size_t header = 14;
    if (portTagged(record)) {
        putTag(frame + 12, record.VLanPriority, record.CFI, record.VLanID);
        header = 18;
    }
    std::uint8_t *ip = frame + header;
    std::uint8_t source[4];
    std::memcpy(source, &record.IPAddress, 4);
    // The IP total length excludes the FCS and the Ethernet header. For example, frame size 128
    // untagged gives 128 - 4 - 14 = 110, and a UDP length of 90.
    const std::size_t total = frameSize - 4 - header;
    writeIpv4Header(ip, 0, total, ttl, 0x11, source, group);
    storeChecksum(ip + 10, ip, 20);
    std::uint8_t *udp = ip + 20;
    // Source Filter streams use their own fixed port pair; other streams use 7 for both ports.
    putBe16(udp, sourceFilterPorts ? 0xE1FB : 7);
    putBe16(udp + 2, sourceFilterPorts ? 0x1E9E : 7);
    putBe16(udp + 4, static_cast<std::uint16_t>(total - 20));
    // The UDP checksum is left 0.
    udp[6] = udp[7] = 0;
    entry.FrameLength2 = kMinFrameLength;
    return true;
}

bool CIGMPTestPlan::BuildMulticastDataFrame(UtTxEntry &entry, std::uint32_t frameSize, std::uint8_t pairIndex,
                                            std::uint16_t portIndex) const
{
    std::uint8_t group[4] = {};
    // pairIndex counts from 0 here, unlike NextGroupAddress's pairNumber. For Source Filter it
    // selects a line of the host's group list rather than a test pair.
    const bool sourceFilter = TestType == TestSourceFilter;
    if (sourceFilter) {
        const QStringList groups = EngineHost::instance().sourceFilterGroups();
        std::uint32_t address = 0;
        if (pairIndex >= groups.size() || !ParseIpv4Text(groups[pairIndex], address)) {
            log(QString::asprintf("* Source Filter group %d does not exist, no stream built.\n", pairIndex));
            return false;
        }
        addressBytes(address, group);
    } else {
        if (pairIndex >= TestPairs.size() || pairIndex >= kMaxTestPairs) {
            log(QString::asprintf("* Test pair %d does not exist, no stream built.\n", pairIndex + 1));
            return false;
        }
        std::memcpy(group, TestPairs[pairIndex].GroupIP, 4);
    }
    // The TTL is 0x0A for Source Filter streams and 0x40 for the others.
    return writeDataFrame(entry, frameSize, group, sourceFilter ? 0x0A : 0x40, sourceFilter, portIndex);
}

void GroupIpToMac(std::uint8_t mac[6], const std::uint8_t address[4])
{
    mac[0] = 0x01;
    mac[1] = 0x00;
    mac[2] = 0x5E;
    mac[3] = address[1] & 0x7F;
    mac[4] = address[2];
    mac[5] = address[3];
}

bool ParseIpv4Text(QStringView text, std::uint32_t &value)
{
    value = 0;
    bool valid = true;
    int count = 0;
    for (const QStringView part : text.split(u'.')) {
        std::uint32_t number = 0;
        // readDecimalPart is evaluated first, so it still runs once valid is false.
        valid = readDecimalPart(part, number) && valid;
        if (count < 4)
            value |= (number & 0xFF) << (8 * (3 - count));
        ++count;
    }
    // "1.2.3" has 3 parts and "1..2.3" has an empty part; both are refused.
    return valid && count == 4;
}

std::int8_t SubnetPrefixLength(std::uint16_t portIndex)
{
    // An index past the end answers -1.
    if (portIndex >= g_Session.Ports.size())
        return -1;
    std::uint8_t mask[4];
    std::memcpy(mask, &g_Session.Ports[portIndex].Mask, 4);
    std::int8_t ones = 0;
    for (const std::uint8_t byte : mask) {
        for (int bit = 7; bit >= 0; --bit) {
            if (!(byte & (1 << bit)))
                return ones;
            ++ones;
        }
    }
    return -1;
}
