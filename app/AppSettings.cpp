/*
 * Passes the program's settings reads, writes and checks straight through to IniFile, with two
 * exceptions. writeSetting first turns each line break into a backslash-n pair, and the integer
 * writer formats its value and goes through writeSetting. The failure report asks the engine host
 * for the text of a save failure and shows it in an exclamation message box.
 */
#include "app/AppSettings.h"

#include "engine/EngineHost.h"
#include "engine/EngineUtils.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"

#include <QRegularExpression>

QString settingsFilePath()
{
    return GetAppDirectory() + QStringLiteral("Setting.ini");
}

QString readSetting(const QString &path, QStringView section, QStringView key, const QString &defaultValue,
                    int bufferChars)
{
    return IniFile::getString(path, section, key, defaultValue, bufferChars);
}

int readSettingInt(const QString &path, QStringView section, QStringView key, int defaultValue)
{
    return IniFile::getInt(path, section, key, defaultValue);
}

SaveResult checkSettingsFile(const QString &path, QList<qsizetype> &linesRunTogether)
{
    IniFile file;
    const SaveResult read = file.load(path);
    linesRunTogether = file.linesRunTogether();
    return read;
}

SaveResult writeSetting(const QString &path, QStringView section, QStringView key, const QString &value)
{
    // Static, so the pattern is built once. CRLF comes first in the alternation, so "a\r\nb"
    // becomes "a\nb" with one escape, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString escaped = value;
    escaped.replace(lineBreak, QStringLiteral("\\n"));
    return IniFile::putString(path, section, key, escaped);
}

SaveResult writeSettingInt(const QString &path, QStringView section, QStringView key, int value)
{
    // Going through writeSetting keeps one write path, and a formatted integer has no line breaks
    // to escape.
    return writeSetting(path, section, key, formatInt(value));
}

void reportSettingNotSaved(const SaveResult &result)
{
    Prompter::current().messageBox(
        EngineHost::instance().saveFailureText(QStringLiteral("Setting_Save_Fail"), result),
        MB_OK | MB_ICONEXCLAMATION);
}
