/*
 * Stands in for the dialog prompter while it exists. Each prompt is appended to m_prompts. Message
 * boxes take answers from one queue and both file dialogs take names from another, each in the
 * order queued.
 */
#include "platform/ScriptedPrompter.h"

// Installing in the initializer keeps the prompter it replaced for the destructor to restore, so
// scripted prompters nested in one scope must end in reverse order of creation.
ScriptedPrompter::ScriptedPrompter() : m_previous(Prompter::install(this)) {}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::install(m_previous);
}

void ScriptedPrompter::queueAnswer(int id)
{
    m_answers.enqueue(id);
}

void ScriptedPrompter::queueFileName(const QString &path)
{
    m_fileNames.enqueue(path);
}

QStringList ScriptedPrompter::messages() const
{
    QStringList texts;
    // File dialogs are left out because their text is a caption.
    for (const Prompt &prompt : m_prompts)
        if (prompt.kind == Kind::Message || prompt.kind == Kind::Notice)
            texts.append(prompt.text);
    return texts;
}

int ScriptedPrompter::messageBox(const QString &text, unsigned type, const QString &)
{
    m_prompts.append({Kind::Message, text, type, QString(), QString()});
    return m_answers.isEmpty() ? defaultAnswer(type) : m_answers.dequeue();
}

void ScriptedPrompter::notice(const QString &text)
{
    m_prompts.append({Kind::Notice, text, MB_OK, QString(), QString()});
}

QString ScriptedPrompter::openFileName(const QString &caption, const QString &fileName, const QString &filter)
{
    m_prompts.append({Kind::OpenFile, caption, 0, fileName, filter});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString ScriptedPrompter::saveFileName(const QString &caption, const QString &fileName, const QString &filter,
                                       const QString &)
{
    m_prompts.append({Kind::SaveFile, caption, 0, fileName, filter});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}
