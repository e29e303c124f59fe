// A program folder for a main window built outside the test programs' own start-up (benchmarks, fuzz
// targets): Setting.ini and the two language files copied from the sources.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <stdexcept>
#include <string>

inline void makeProgramFolder(const QString &folder)
{
    const QString resources = QStringLiteral(KV_SOURCE_DIR "/resources/");
    QDir().mkpath(folder + QStringLiteral("Language"));
    for (const char *file : {"Setting.ini", "Language/LangEng.lng", "Language/LangChs.lng"}) {
        if (!QFile::copy(resources + QLatin1String(file), folder + QLatin1String(file)))
            throw std::runtime_error(std::string("cannot copy ") + file);
    }
}
