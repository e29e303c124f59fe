// The system-information page: its formats, its two record layouts and the fixed demo values, then the
// page filled from the simulator's answers.
#include "ports/SysInfoDlg.h"
#include "engine/HardwareInfo.h"
#include "ports/PortsFixture.h"

#include <cstring>

TEST(HardwareInfoFormat, DatesMacsAndVersions)
{
    // Each case pairs raw manufacture-date bytes with the text expected on the page. Twelve digits
    // are sliced into year, month, day, hour and minute, so "201711271530" becomes "2017-11-27
    // 15:30". An empty field shows as a single space. Input that is too short or holds non-digits
    // comes back exactly as given.
    const std::pair<QByteArray, QString> dates[] = {
        {"201711271530", "2017-11-27 15:30"},
        {"", " "},
        {"2017112", "2017112"},           // too short to slice: shown as it stands
        {"2017-11-27xx", "2017-11-27xx"}, // not digits
    };
    // The raw bytes are streamed after each check, so a failure names its case.
    for (const auto &[date, shown] : dates)
        EXPECT_EQ(FormatManufactureDate(date), shown) << date.constData();
    const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Each byte is written as two upper-case hex digits, with the given separator between bytes.
    // An empty separator gives twelve digits with nothing between them.
    EXPECT_EQ(FormatMac(mac, u"-"), QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_EQ(FormatMac(mac, u""), QStringLiteral("001A2B3C4D5E"));
    // Version {1, 2, 7} gives "v1.2b007": the third part is padded to three digits after the "b".
    EXPECT_EQ(FormatVersion({1, 2, 7}), QStringLiteral("v1.2b007"));
}

TEST(HardwareInfoFormat, AFullDateFieldWithoutTerminatorIsReadToItsSizeOnly)
{
    // The session tables are global and shared with the other tests, so they are cleared both
    // before and after the test.
    g_Session.resetTables();
    // Model '1' selects the layout that reads record 0, as the cases of the next test show.
    g_Session.Controller.Model = '1';
    UtEepromRecord &record = g_Session.ChassisEeprom[0];
    std::memcpy(record.ManufactureDate, "201711271530", 12);
    // The expected serial is exactly these 20 letters. The read must therefore stop at the field's
    // size, since no terminator ends it, and take nothing from the 'Z' bytes that follow.
    std::memcpy(record.SerialNumber, "ABCDEFGHIJKLMNOPQRST", 20); // full, no terminator
    std::memset(record.SecondSerialNumber, 'Z', sizeof record.SecondSerialNumber);
    // SystemInfoOf keeps the date as raw bytes. ValuesOf, below, gives the formatted text.
    const UtSystemInfo info = SystemInfoOf(g_Session);
    EXPECT_EQ(info.Date, QByteArray("201711271530"));
    EXPECT_EQ(info.ChassisSerial, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    const auto values = CSysInfoDlg::ValuesOf(g_Session, QStringLiteral("1.0.3"));
    EXPECT_EQ(values[CSysInfoDlg::ManufactureDate], QStringLiteral("2017-11-27 15:30"));
    g_Session.resetTables();
}

TEST(HardwareInfoFormat, LayoutByControllerCharacter)
{
    g_Session.resetTables();
    // Each record gets a distinct serial, so each case shows which record its layout read. "BOARD"
    // in record 1 is never expected.
    std::strcpy(g_Session.ChassisEeprom[0].SerialNumber, "A-SERIAL");
    std::strcpy(g_Session.ChassisEeprom[1].SerialNumber, "BOARD");
    std::strcpy(g_Session.ChassisEeprom[2].SerialNumber, "B-SERIAL");
    // '1' and '_' read record 0, and '0' reads record 2. '2' matches no layout, so serial, API
    // version and agent all stay empty.
    const std::pair<char, QString> cases[] = {
        {'1', "A-SERIAL"}, {'_', "A-SERIAL"}, {'0', "B-SERIAL"}, {'2', ""}};
    for (const auto &[model, serial] : cases) {
        g_Session.Controller.Model = std::uint8_t(model);
        // The twelve-character version "123456789012" is expected as "v" followed by its first ten
        // characters.
        const auto values = CSysInfoDlg::ValuesOf(g_Session, QStringLiteral("123456789012"));
        EXPECT_EQ(values[CSysInfoDlg::SerialNumber], serial) << model;
        EXPECT_EQ(values[CSysInfoDlg::ApiVersion],
                  serial.isEmpty() ? QString() : QStringLiteral("v1234567890"))
            << model;
        // The agent text is empty in exactly the case where the serial is.
        EXPECT_EQ(values[CSysInfoDlg::Agent].isEmpty(), serial.isEmpty()) << model;
    }
    g_Session.resetTables();
}

class SysInfoPageTest : public PortsTest
{
};

TEST_F(SysInfoPageTest, DemoModeShowsTheFixedValuesWhateverTheSessionHolds)
{
    // Demo mode is on, and model '1' and serial "REAL" are set only to show that the session is
    // ignored.
    app.DemoMode = 1;
    g_Session.Controller.Model = '1';
    std::strcpy(g_Session.ChassisEeprom[0].SerialNumber, "REAL");
    CSysInfoDlg page;
    // Nine texts in field order, indexed directly by field number in the loop below.
    const QStringList shown = {"Halverns-H1(QM-C2)", "Corvane Agent", "n/a",
                               "00-00-00-00-00-00",  "v0.1b000",      "v0.1b000",
                               "v0.1b000",           "v1.0.3",        "n/a"};
    for (int field = 0; field < CSysInfoDlg::FieldCount; ++field)
        EXPECT_EQ(page.valueText(field), shown[field]) << field;
    EXPECT_EQ(page.labelText(CSysInfoDlg::ApiVersion), QStringLiteral("API version:"));
    useLanguage("LangChs.lng");
    page.SetLanguageText();
    // Only the change of the label and its being non-empty are checked, not the translated words.
    EXPECT_NE(page.labelText(CSysInfoDlg::ApiVersion), QStringLiteral("API version:"));
    EXPECT_FALSE(page.labelText(CSysInfoDlg::ApiVersion).isEmpty());
}

TEST_F(SysInfoPageTest, ValuesComeFromTheSimulatorsRecords)
{
    const struct
    {
        char controller;
        QString serial, date;
    } cases[] = {{'0', "CS1001", "2023-01-15 09:30"}, {'1', "CS1001", "2023-01-15 09:30"}};
    for (const auto &c : cases) {
        SimConfig config;
        config.controller = c.controller;
        connect(config);
        // The start-up check must succeed before the page is built, because the page reads the
        // records that the check fetched.
        ASSERT_EQ(app.CheckManagementCard(), 1) << c.controller;
        // Layout B reads the chassis record (selector 0), which the start-up check fetched.
        CSysInfoDlg page;
        // Controller '0' reports model "QM-C4" and '1' reports "QM-C2". Both share the serial,
        // MAC, versions and date.
        EXPECT_EQ(page.valueText(CSysInfoDlg::Model), c.controller == '0' ? "QM-C4" : "QM-C2");
        EXPECT_EQ(page.valueText(CSysInfoDlg::SerialNumber), c.serial);
        EXPECT_EQ(page.valueText(CSysInfoDlg::Mac), QStringLiteral("00-1A-2B-3C-4D-01"));
        EXPECT_EQ(page.valueText(CSysInfoDlg::PcbVersion), QStringLiteral("v1"));
        EXPECT_EQ(page.valueText(CSysInfoDlg::HardwareVersion), QStringLiteral("v1.3b002"));
        EXPECT_EQ(page.valueText(CSysInfoDlg::FirmwareVersion), QStringLiteral("v2.1b012"));
        // The hardware library's version, not the server's.
        EXPECT_EQ(page.valueText(CSysInfoDlg::ApiVersion), QStringLiteral("v1.0.3"));
        EXPECT_EQ(page.valueText(CSysInfoDlg::ManufactureDate), c.date);
        // Each case shuts the simulator down and clears the tables, so the next controller starts
        // clean.
        Kv_SYS_TerminateProcess();
        server.reset();
        g_Session.resetTables();
    }
}
