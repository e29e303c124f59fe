// The simulator's configuration file and the chassis it describes.
#include "kvserver/SimConfig.h"
#include "kvserver/SimChassis.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Each text gets a file of its own: QSettings keeps what it read of a path while its size and time stay.
std::string writeConfig(const QTemporaryDir &folder, const std::string &text)
{
    static int written = 0;
    const std::string path = folder.filePath(QString("sim%1.ini").arg(++written)).toStdString();
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(SimConfigTest, ReadsChassisAndModules)
{
    QTemporaryDir folder;
    SimConfig config;
    std::string error;
    ASSERT_TRUE(loadSimConfig(writeConfig(folder, "[Chassis]\nNumber=3\nController=_\nRequireLock=0\n"
                                                  "[Modules]\nCard5=67,2\nCard2=88\n"),
                              config, error))
        << error;
    EXPECT_EQ(config.chassis, 3);
    EXPECT_EQ(config.controller, '_');
    EXPECT_FALSE(config.requireLock);
    ASSERT_EQ(config.modules.size(), 2u);
    EXPECT_EQ(config.modules[0].card, 2);
    EXPECT_EQ(config.modules[0].ports, 4);
    EXPECT_EQ(config.modules[1].type, 67);
    EXPECT_EQ(config.modules[1].ports, 2);

    // The inventory lists the controller and then each port.
    const std::vector<uint8_t> inventory = SimChassis(config).inventoryMessage();
    ASSERT_EQ(inventory.size(), 22u + 6 * 7);
    EXPECT_EQ(inventory[21], 7);
    EXPECT_EQ(inventory[22 + 4], '_');
    EXPECT_EQ(inventory[22 + 6 * 6 + 2], 5); // last port on card 5
}

TEST(SimConfigTest, RefusesBadValues)
{
    const char *bad[] = {
        "[Modules]\nCard2=70\n", // a module type the simulator does not offer
        "[Modules]\nCard17=53\n",
        "[Modules]\nCard1=53\n", // the controller's card
        "[Modules]\nCard3=53,5\n",
        "[Chassis]\nController=4\n",
        "[Chassis]\nNumber=256\n",
        "[Chassis]\nRequireLock=yes\n",
        "[Chassis]\nTimeScale=-1\n",
        "[Chassis]\nTimeScale=nan\n",
        "[Chassis]\nTimeScale=0.5\n",
        "[Chassis]\nTimeScale=1000001\n",
        "[Modules]\nCard2=53\ncard2=55\n", // one slot under two spellings
        "[Modules]\nCard2=53\nCard02=55\n",
        "\x89PNG\r\n\x1a\n\x01\x02 not an INI file\n",
        "[Device]\nProfile=perfect\n",
        "[Device]\nSmallFrameForwardingPercent=0\n",
        "[Device]\nFastLeave=2\n",
    };
    QTemporaryDir folder;
    for (const char *text : bad) {
        SimConfig config;
        std::string error;
        EXPECT_FALSE(loadSimConfig(writeConfig(folder, text), config, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    SimConfig config;
    std::string error;
    EXPECT_FALSE(loadSimConfig(folder.filePath("missing.ini").toStdString(), config, error));
    EXPECT_FALSE(isSimulatedModuleType(70));
}

TEST(SimConfigTest, DeviceProfileWithOverridesAndRecording)
{
    QTemporaryDir folder;
    SimConfig config;
    std::string error;
    ASSERT_TRUE(loadSimConfig(writeConfig(folder, "[Chassis]\nTimeScale=1\nPcapFile=/tmp/x.pcapng\n"
                                                  "[Device]\nProfile=realistic\nGroupTableSize=100\n"
                                                  "JoinDelayUs=2500\n"),
                              config, error))
        << error;
    EXPECT_EQ(config.timeScale, 1.0);
    EXPECT_EQ(config.pcapFile, "/tmp/x.pcapng");
    EXPECT_EQ(config.device.name, "realistic");
    EXPECT_EQ(config.device.groupTableSize, 100u);
    EXPECT_EQ(config.device.joinDelay, 2'500'000'000); // picoseconds
    EXPECT_FALSE(config.device.fastLeave);             // from the profile
    EXPECT_EQ(config.device.smallFrameForwardingPercent, 90u);

    SimDeviceProfile faulty;
    ASSERT_TRUE(simDeviceProfile("faulty", faulty));
    EXPECT_TRUE(faulty.floodUnregistered);
    EXPECT_FALSE(faulty.sourceFiltering);
    EXPECT_EQ(faulty.groupTableSize, 128u);
}

// What the checks of repeated keys and of spelling leave alone: a byte order mark, comments, line ends,
// spaces and quotes around values, a section taken up again with other keys.
TEST(SimConfigTest, ASectionTakenUpAgainAddsItsKeys)
{
    QTemporaryDir folder;
    SimConfig config;
    std::string error;
    ASSERT_TRUE(loadSimConfig(writeConfig(folder, "\xEF\xBB\xBF; Card2=53\r\n; Card2=53\r\n[Modules]\r\n"
                                                  "Card2=53\r\n[ Chassis ]\r\nNumber = 4\r\n#Number=5\r\n"
                                                  "#Number=5\r\nModelName=\"QM H4\"\r\n\r\n[Modules]\r\n"
                                                  "Card3 = 55, 2\r\n"),
                              config, error))
        << error;
    EXPECT_EQ(config.chassis, 4);
    EXPECT_EQ(config.chassisModelName, "QM H4");
    ASSERT_EQ(config.modules.size(), 2u);
    EXPECT_EQ(config.modules[0].type, 53);
    EXPECT_EQ(config.modules[1].ports, 2);
}

// Every key documented with the reader is one it takes, so none of them is refused as unknown.
TEST(SimConfigTest, TakesEveryDocumentedKey)
{
    QTemporaryDir folder;
    SimConfig config;
    std::string error;
    ASSERT_TRUE(loadSimConfig(
        writeConfig(folder,
                    "[Chassis]\nNumber=2\nController=_\nControllerCard=1\nControllerPort=2\n"
                    "Version=2.0.2\nModelName=M\nOutdatedFirmware=1\nRequireLock=0\n"
                    "ReleaseLocksOnDisconnect=0\nFamilyMustMatch=0\nTimeScale=0\nPcapFile=w.pcapng\n"
                    "PcapFrameLimit=7\n[Modules]\nCard2=53,2,outdated\n[Device]\nProfile=realistic\n"
                    "JoinDelayUs=1\nJoinJitterUs=1\nLeaveDelayUs=1\nFastLeave=1\nLastMemberQueryMs=1\n"
                    "LastMemberQueryCount=1\nBaseLatencyNs=1\nQueueingLatencyNs=1\nGroupTableSize=1\n"
                    "SourceFiltering=0\nFloodUnregistered=1\nSmallFrameForwardingPercent=1\n"
                    "EgressQueueBytes=3\nLossPpm=1\nSeed=9\n"),
        config, error))
        << error;
    EXPECT_EQ(config.pcapFrameLimit, 7u);
    EXPECT_EQ(config.versionText, "2.0.2");
    EXPECT_EQ(config.device.seed, 9u);
    EXPECT_EQ(config.device.egressQueueBytes, 3u);
    EXPECT_TRUE(config.modules.at(0).outdated);
}

// A file's lines end in LF (or CR LF) or in a carriage return alone, as its first line of text ends; the
// other is text of its line, so that a carriage return inside a value neither cuts it nor
// starts a key of its own: a line holding one between other text is refused by its line, a comment too.
TEST(SimConfigTest, ReadsTheFilesOwnLineEnds)
{
    const struct
    {
        const char *name;
        const char *text;
        const char *error; // empty: taken, with Number=3
    } table[] = {
        {"CR lines", "[Chassis]\rNumber=3\r\rVersion=2.0.2\r", ""},
        {"CR lines, one ending in CR LF", "[Chassis]\rNumber=3\r\nVersion=2.0.2\r", ""},
        {"CR LF lines", "[Chassis]\r\nNumber=3\r\n", ""},
        {"CRs before and after the text of LF lines", "[Chassis]\r\r\nNumber=3\r\r\n\r\rVersion=2.0.2\n", ""},
        {"a CR in a value of LF lines", "[Chassis]\nVersion=1.0\rNumber=3\nRequireLock=0\n",
         "line 2 holds a carriage return that does not end it: it may be lines run together"},
        {"a CR in a value of CR LF lines", "[Chassis]\r\nNumber=3\r\nVersion=1.0\rRequireLock=0\r\n",
         "line 3 holds a carriage return that does not end it: it may be lines run together"},
        {"a CR in a comment of LF lines", "[Chassis]\nNumber=3\n; old\rVersion=9.9\n",
         "line 3 holds a carriage return that does not end it: it may be lines run together"},
        {"CRs in a value of fewer LF lines", "[Chassis]\nNumber=3\nVersion=1\r2\r3\r4\r5\n",
         "line 3 holds a carriage return that does not end it: it may be lines run together"},
        {"an LF in a value of CR lines", "[Chassis]\rNumber=3\rVersion=1.0\nRequireLock=0\r",
         "line 3 holds a line feed that does not end it: it may be lines run together"},
        {"lines counted by the file's own ends", "[Chassis]\r\n\r\n\r\r\nNumbr=3\r\n",
         "key Numbr in [Chassis] at line 4 is unknown"},
        {"a byte-order mark, then a CR before LF lines", "\xEF\xBB\xBF\r[Chassis]\nNumber=3\nVersion=2.0.2\n",
         ""},
        {"a byte-order mark, then an LF before CR lines", "\xEF\xBB\xBF\n[Chassis]\rNumber=3\r", ""},
        {"a line of blanks ending in a CR before LF lines", " \t\r[Chassis]\nNumber=3\n", ""},
        {"a form feed's line before CR lines", "\f\n[Chassis]\rNumber=3\r", ""},
        {"an ideographic space's line before CR lines", "\xE3\x80\x80\r\n[Chassis]\rNumber=3\r", ""},
        {"a CR between a form feed and an ideographic space after a value of LF lines",
         "[Chassis]\nNumber=3\f\r\xE3\x80\x80\nVersion=2.0.2\n", ""},
        {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF[Chassis]\nNumber=3\n",
         "line 1 is no [Section], Key=Value or comment"},
        {"a byte-order mark on a later line", "[Chassis]\nNumber=3\n\xEF\xBB\xBF[Chassis]\n",
         "line 3 is no [Section], Key=Value or comment"},
        {"lines counted after blank lines in CR", "\xEF\xBB\xBF\r\n \r[Chassis]\nNumbr=3\n",
         "key Numbr in [Chassis] at line 3 is unknown"},
    };
    QTemporaryDir folder;
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        std::string error;
        const std::string path = writeConfig(folder, c.text);
        EXPECT_EQ(loadSimConfig(path, config, error), *c.error == 0) << error;
        if (*c.error == 0)
            EXPECT_EQ(config.chassis, 3);
        else
            EXPECT_EQ(error, path + ": " + c.error);
    }
}
