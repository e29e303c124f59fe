// The main window as the tests that work through it need it: a program folder of its own, the
// application with stand-in start-up services, the language file, the main frame and its view.
#pragma once

#include "ShellTestSupport.h"
#include "app/KvIGMPTQApp.h"
#include "app/LangMag.h"
#include "app/MainFormView.h"
#include "app/MainFrame.h"
#include "common/PdfReadBack.h"
#include "common/XlsReadBack.h"
#include "platform/ScriptedPrompter.h"
#include "reports/CounterLog.h"
#include "run/TestReportDlg.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

struct MainWindowOptions
{
    const char *languageFile = "LangEng.lng";
    bool demo = false;            // the application in demo mode, else in hardware mode
    bool fakeLink = false;        // the shell's hardware calls recorded by a FakeLink instead of made
    bool frameOpened = true;      // the frame opened at once; else the test calls openFrame
    bool shown = true;            // the frame on screen
    bool menusRelabelled = false; // the menus relabelled in the language, as start-up does
};

class MainWindowTest : public testing::Test
{
protected:
    explicit MainWindowTest(const MainWindowOptions &chosen = {}) : options(chosen)
    {
        if (options.fakeLink)
            link.emplace();
        auto fakeServices = std::make_unique<FakeServices>(folder.path());
        services = fakeServices.get();
        app = std::make_unique<CKvIGMPTQApp>(std::move(fakeServices));
        app->DemoMode = options.demo ? 1 : 0;
        g_LangMag.SetLangFile(folder.languageFile(options.languageFile));
        if (options.frameOpened)
            openFrame();
    }

    // A new main frame as the options say, and its view.
    void openFrame()
    {
        frame = std::make_unique<CMainFrame>(folder.path());
        if (options.menusRelabelled)
            frame->RelabelMenus();
        if (options.shown)
            frame->show();
        view = frame->View();
    }

    // Two sentences of a message told on one line, as each language writes them: a blank after an English
    // sentence, none after a Chinese one.
    static QString sentences(const QString &first, const QString &second)
    {
        return first.endsWith(u'。') ? first + second : first + u' ' + second;
    }

    // The language's own texts of a failed step: every failure the status line may show.
    QStringList failureTexts() const
    {
        QFile file(folder.languageFile("LangEng.lng"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList texts;
        auto keys =
            QRegularExpression(QStringLiteral("^(Stat_\\w+_Fail)="), QRegularExpression::MultilineOption)
                .globalMatch(QString::fromUtf8(file.readAll()));
        while (keys.hasNext())
            texts << g_LangMag.GetString(keys.next().captured(1));
        EXPECT_GT(texts.size(), 5);
        return texts;
    }

    // The .xls and PDF reports of the run both hold the text (the PDF's words without blanks).
    void expectReportsHold(const QString &note)
    {
        const QString file = folder.path() + QStringLiteral("report");
        ASSERT_TRUE(view->ReportDlg->CounterPage->SaveExcelReport(file));
        const QString book = QString::fromUtf8(QJsonDocument(readXlsBack(file)).toJson());
        EXPECT_TRUE(book.contains(note)) << note.toStdString();
        ASSERT_TRUE(view->ReportDlg->CounterPage->SavePdfReport(file));
        QString pdfText;
        for (const PdfWord &word : readPdfBack(file).Words)
            pdfText += word.Text;
        EXPECT_TRUE(pdfText.contains(QString(note).remove(u' '))) << note.toStdString() << " in\n"
                                                                  << pdfText.toStdString();
    }

    const MainWindowOptions options;
    ShellGlobalsGuard guard;
    TempProgramFolder folder;
    ScriptedPrompter prompter;
    std::optional<FakeLink> link;
    FakeServices *services = nullptr; // the app's
    std::unique_ptr<CKvIGMPTQApp> app;
    std::unique_ptr<CMainFrame> frame;
    CMainFormView *view = nullptr;
};
