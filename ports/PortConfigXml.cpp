// The "PortPairConfig" section of the configuration file.
#include "engine/EngineUtils.h"
#include "engine/IGMPTestPlan.h"
#include "engine/Session.h"
#include "platform/ConfigFieldReader.h"
#include "platform/NumberText.h"
#include "ports/PortConfig.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const QString kRoot = QStringLiteral("Tavrix-IGMP-TQ_Config");
const QString kSection = QStringLiteral("PortPairConfig");

QString numbered(const char *name, int number)
{
    return QString::fromLatin1(name) + formatInt(number);
}

// The four address bytes a.b.c.d as one little-endian signed number, as the file keeps them.
std::int32_t groupNumber(const std::uint8_t bytes[4])
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

void addPorts(XmlDocument &xml, const char *listName, const char *entryName, std::uint8_t pair, bool source)
{
    xml.AddElement(QString::fromLatin1(listName));
    xml.EnterElement();
    int count = 0;
    for (const UtPortRecord &record : g_Session.Ports) {
        if ((source ? record.SourcePair : record.HostPair) != pair)
            continue;
        xml.AddElement(numbered(entryName, ++count));
        xml.EnterElement();
        xml.AddElementInt(u"CID", record.CID);
        xml.AddElementInt(u"BID", record.BID);
        xml.AddElementInt(u"PID", record.PID);
        xml.AddElementInt(u"Select_state", record.Select_state);
        xml.LeaveElement();
    }
    xml.LeaveElement();
}

// Searches the children of the current element from the first one again.
void restartChildren(XmlDocument &xml)
{
    if (xml.LeaveElement())
        xml.EnterElement();
}

// The number n of a "Pair<n>" tag, any number past the pairs as kMaxPairs + 1; 0 for another tag.
int pairElementNumber(const QString &tag)
{
    if (!tag.startsWith(u"Pair"))
        return 0;
    const QStringView digits = QStringView(tag).sliced(4);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    qint64 number = 0;
    parseDecimalPrefix(digits, number);
    return int(std::min<qint64>(number, CPortConfig::kMaxPairs + 1));
}

// The section's pair count, searched from its first child: a whole number of 0 to kMaxPairs that no
// numbered pair of the section lies beyond. False when the count is refused or no count comes with
// pairs; the count (or, without one, the first pair) is then named among the refused values.
bool readPairCount(ConfigFieldReader &reader, XmlDocument &xml, qint64 &count)
{
    count = 0;
    const bool given = xml.FindChildElement(u"PairCount");
    if (!given)
        reader.noteMissing(kSection + QStringLiteral("/PairCount"));
    else if (!reader.readFoundChild(0, CPortConfig::kMaxPairs, count))
        return false;
    const int countElement = given ? xml.GetChildPos() : 0;
    restartChildren(xml);
    if (!xml.FindChildElement(u"PairSettings"))
        return true;
    xml.EnterElement();
    int beyond = 0;
    while (beyond == 0 && xml.FindChildElement()) {
        if (pairElementNumber(xml.GetChildTagName()) > count)
            beyond = xml.GetChildPos();
    }
    xml.LeaveElement();
    if (beyond == 0)
        return true;
    reader.refuseElement(given ? countElement : beyond);
    return false;
}

} // namespace

bool CPortConfig::SaveXml(XmlDocument &xml)
{
    if (xml.GetTagNameAt(xml.GetParentPos()) != kRoot)
        return false;
    xml.AddElement(kSection);
    xml.EnterElement();
    xml.AddElementInt(u"PairCount", m_pairCount);
    xml.AddElement(u"PairSettings");
    xml.EnterElement();
    const std::vector<UtTestPair> &pairs = Plan().TestPairs;
    for (int i = 1; i <= m_pairCount && std::size_t(i) <= pairs.size(); ++i) {
        const UtTestPair &pair = pairs[std::size_t(i - 1)];
        xml.AddElement(numbered("Pair", i));
        xml.EnterElement();
        xml.AddElementInt(u"PairID", pair.PairID);
        xml.AddElementInt(u"Status", pair.Status);
        xml.AddElementInt(u"num_of_destmember", pair.num_of_destmember);
        xml.AddElementInt(u"Src_Cid", pair.Src_Cid);
        xml.AddElementInt(u"Src_Bid", pair.Src_Bid);
        xml.AddElementInt(u"Src_Pid", pair.Src_Pid);
        xml.AddElementInt(u"mediatype", pair.mediatype);
        xml.AddElementInt(u"GroupIP", groupNumber(pair.GroupIP));
        xml.AddElementInt(u"NumofGroup", pair.NumofGroup);
        xml.AddElementInt(u"UniCid", pair.UniCid);
        xml.AddElementInt(u"UniBid", pair.UniBid);
        xml.AddElementInt(u"UniPid", pair.UniPid);
        addPorts(xml, "SourcePortConfig", "SourcePort", std::uint8_t(i), true);
        addPorts(xml, "DesPortConfig", "DesPort", std::uint8_t(i), false);
        xml.LeaveElement();
    }
    xml.LeaveElement();
    xml.LeaveElement();
    return true;
}

void CPortConfig::readPortEntries(ConfigFieldReader &reader, XmlDocument &xml, const QString &listName,
                                  const QString &entryName, int pair, bool source)
{
    restartChildren(xml);
    if (!xml.FindChildElement(listName))
        return;
    xml.EnterElement();
    // Every numbered entry in one pass, in document order.
    while (reader.findNumberedChild(entryName)) {
        const int entry = xml.GetChildPos();
        xml.EnterElement();
        // An entry without its whole port id names no port.
        const auto cid = reader.readField<std::uint16_t>(u"CID");
        const auto bid = cid ? reader.readField<std::uint8_t>(u"BID") : std::nullopt;
        const auto pid = bid ? reader.readField<std::uint8_t>(u"PID") : std::nullopt;
        xml.LeaveElement();
        const std::int32_t index = pid && *cid <= kMaxChassis && *bid <= kMaxCard && *pid <= kMaxPort &&
                                           LookupPortIndex(*cid, g_Session.PortIndex, *bid, *pid) >= 0
                                       ? FindPortRecordIndex(*cid, *bid, *pid)
                                       : -1;
        if (index < 0 || std::size_t(index) >= g_Session.Ports.size()) {
            reader.dropElement(entry);
            continue;
        }
        UtPortRecord &record = g_Session.Ports[std::size_t(index)];
        (source ? record.SourcePair : record.HostPair) = std::uint8_t(pair);
        UpdatePairFields(record);
    }
    xml.LeaveElement();
}

int CPortConfig::readPairSection(ConfigFieldReader &reader, XmlDocument &xml, int number)
{
    UtTestPair &pair = Plan().TestPairs[std::size_t(number - 1)];
    // The fields in file order: each search goes on after the one found before.
    if (const auto value = reader.readField<std::uint8_t>(u"PairID", 0, kMaxPairs))
        pair.PairID = *value;
    if (const auto value = reader.readField<std::uint8_t>(u"Status", 0, 1))
        pair.Status = *value;
    // The receiver count is checked against the hosts once every pair has taken its own.
    int receiversElement = -1;
    if (const auto value = reader.readField<std::uint16_t>(u"num_of_destmember")) {
        pair.num_of_destmember = *value;
        receiversElement = xml.GetChildPos();
    }
    if (const auto value = reader.readField<std::uint16_t>(u"Src_Cid"))
        pair.Src_Cid = *value;
    if (const auto value = reader.readField<std::uint8_t>(u"Src_Bid"))
        pair.Src_Bid = *value;
    if (const auto value = reader.readField<std::uint8_t>(u"Src_Pid"))
        pair.Src_Pid = *value;
    if (const auto value = reader.readField<std::uint16_t>(u"mediatype"))
        pair.mediatype = *value;
    // The four address bytes as one number, signed or unsigned; the groups are multicast addresses.
    qint64 group = 0;
    if (reader.readInRange(u"GroupIP", INT_MIN, UINT_MAX, group)) {
        const auto bits = std::uint32_t(group);
        std::uint8_t first[4];
        std::memcpy(first, &bits, 4);
        if (IsMulticastGroupRange(first, 1))
            std::memcpy(pair.GroupIP, first, 4);
        else
            reader.refuseChild();
    }
    if (const auto value = reader.readField<std::uint16_t>(u"NumofGroup", kMinPairGroups, kMaxPairGroups)) {
        if (IsMulticastGroupRange(pair.GroupIP, *value))
            pair.NumofGroup = *value;
        else
            reader.refuseChild();
    }
    if (const auto value = reader.readField<std::uint16_t>(u"UniCid"))
        pair.UniCid = *value;
    if (const auto value = reader.readField<std::uint8_t>(u"UniBid"))
        pair.UniBid = *value;
    if (const auto value = reader.readField<std::uint8_t>(u"UniPid"))
        pair.UniPid = *value;
    readPortEntries(reader, xml, QStringLiteral("SourcePortConfig"), QStringLiteral("SourcePort"), number,
                    true);
    readPortEntries(reader, xml, QStringLiteral("DesPortConfig"), QStringLiteral("DesPort"), number, false);
    return receiversElement;
}

void CPortConfig::readPairs(ConfigFieldReader &reader, XmlDocument &xml, int count)
{
    std::vector<std::pair<int, int>> receiverCounts; // the pair's number and its count's element
    restartChildren(xml);
    const bool listed = count > 0 && xml.FindChildElement(u"PairSettings");
    if (count > 0 && !listed)
        reader.noteMissing(kSection + QStringLiteral("/PairSettings"));
    if (listed) {
        xml.EnterElement();
        for (int i = 1; i <= count; ++i) {
            restartChildren(xml);
            if (!xml.FindChildElement(numbered("Pair", i))) {
                reader.noteMissing(kSection + QStringLiteral("/PairSettings/") + numbered("Pair", i));
                continue;
            }
            xml.EnterElement();
            if (const int element = readPairSection(reader, xml, i); element >= 0)
                receiverCounts.emplace_back(i, element);
            xml.LeaveElement();
        }
    }
    // A count other than the ports the pair was given as hosts would misstate its receivers: the hosts
    // count, each port once, only ports the chassis has, and none a later pair took for its own.
    for (const auto &[number, element] : receiverCounts) {
        UtTestPair &pair = Plan().TestPairs[std::size_t(number - 1)];
        const auto pairNumber = std::uint8_t(number);
        const auto hosts = std::count_if(
            g_Session.Ports.begin(), g_Session.Ports.end(),
            [pairNumber](const UtPortRecord &record) { return IsHostOfPair(record, pairNumber); });
        if (hosts != pair.num_of_destmember) {
            reader.refuseElement(element);
            pair.num_of_destmember = std::uint16_t(hosts);
        }
    }
    while (m_pairCount < count) {
        const QSignalBlocker blocker(TabCtrl);
        TabCtrl->insertTab(m_pairCount, QString());
        ++m_pairCount;
    }
    renameTabs();
}

void CPortConfig::LoadXml(XmlDocument &xml, ConfigLoadNotes &notes)
{
    ConfigFieldReader reader(xml, notes);
    xml.ResetPos();
    const bool section = xml.FindElement(kRoot) && xml.FindChildElement(kSection);
    if (section)
        xml.EnterElement();
    else
        reader.noteMissing(kSection);
    // A count that does not say which pairs the file holds leaves the pairs as they are, as its refusal
    // tells.
    qint64 count = 0;
    if (!section || readPairCount(reader, xml, count)) {
        ResetDialog();
        InitDefaultPairs();
        if (section)
            readPairs(reader, xml, int(count));
    }
    selectTab(0);
    RefreshPortGrids();
    AddTestPair();
    ApplyPairSettings(0, false);
}
