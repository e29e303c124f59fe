// The text of a language key in the current language, for the engine and every window.
#pragma once

#include "engine/EngineHost.h"

#include <QString>
#include <QStringList>

inline QString languageText(const char *key)
{
    return EngineHost::instance().text(QString::fromLatin1(key));
}

// Two sentences of the texts told one after the other: a blank between them, none after a sentence that
// ends in a full-width mark ("。", "："), as Chinese writes its sentences.
inline QString joinSentences(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    const QChar last = first.back();
    const bool fullWidth =
        (last >= u'\u3000' && last <= u'\u303F') || (last >= u'\uFF00' && last <= u'\uFFEF');
    return fullWidth ? first + second : first + u' ' + second;
}

// The lines of a text told as sentences of one line.
inline QString sentencesOnOneLine(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    QString joined = lines.first();
    for (qsizetype line = 1; line < lines.size(); ++line)
        joined = joinSentences(joined, lines[line]);
    return joined;
}

// Names told as a list, each after the language's separator: ", " in English, "、" in Chinese (a full-width
// separator takes no blank after it).
inline QString joinNames(const QStringList &names)
{
    QString joined;
    for (const QString &name : names)
        joined = joined.isEmpty() ? name : joinSentences(joined + languageText("List_Separator"), name);
    return joined;
}
