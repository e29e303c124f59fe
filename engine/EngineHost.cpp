/*
 * A single process-wide host holds `std::function` sinks that the application, the test pages and
 * tests set directly. Each wrapper calls its sink when it is set and otherwise falls back to a
 * default: false, nothing, the key as its own text, an empty value, or the job run at once.
 * `reset` swaps in a default instance but carries over the page pointers and, while a Source
 * Filter page owns them, the filter sinks. `runOffTheWindowThread` keeps `m_stillSince` across
 * calls, so steps run back to back share one 200 ms moment before the busy dialog appears.
 */
#include "engine/EngineHost.h"

#include "platform/OffThreadJob.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

EngineHost &EngineHost::instance()
{
    static EngineHost host;
    return host;
}

// Move-assigning a default-built host clears every sink. The two page pointers are saved first and
// restored afterwards, because the assignment overwrites them. The filter sinks survive only when
// `filterPage` is set; a test's own filter sinks are dropped.
void EngineHost::reset()
{
    // The pages stay installed: they take themselves out when they go.
    CapacityPageHooks *const capacity = capacityPage;
    JoinLeavePageHooks *const joinLeave = joinLeavePage;
    EngineHost kept;
    if (filterPage) {
        kept.filterGroupTexts = std::move(filterGroupTexts);
        kept.filterAddressSettings = std::move(filterAddressSettings);
        kept.filterPage = filterPage;
    }
    *this = std::move(kept);
    capacityPage = capacity;
    joinLeavePage = joinLeave;
}

bool EngineHost::isDemoMode() const
{
    // An unset sink reads as false, so demo mode is off until the application wires it.
    return demoMode && demoMode();
}

bool EngineHost::isTestRunning() const
{
    return testRunning && testRunning();
}

void EngineHost::log(const QString &text) const
{
    if (appendLog)
        appendLog(text);
}

void EngineHost::reservationLog(const QString &text) const
{
    if (appendReservationLog)
        appendReservationLog(text);
}

QString EngineHost::text(const QString &key) const
{
    // Without a language sink the key stands for its own text, so callers always get something to
    // show.
    return languageText ? languageText(key) : key;
}

QString EngineHost::saveFailureReason(const SaveResult &result) const
{
    // The causes a user can act on, each in the language's words.
    static const struct
    {
        int error;
        const char *reasonKey;
    } kReasons[] = {
        {ENOSPC, "Save_Reason_Disk_Full"},
        {EDQUOT, "Save_Reason_Disk_Full"},
        {EFBIG, "File_Reason_Too_Large"},
        {EACCES, "Save_Reason_Permission"},
        {EPERM, "Save_Reason_Permission"},
        {EROFS, "Save_Reason_Read_Only"},
        {EISDIR, "Save_Reason_Folder"},
        {ENOENT, "File_Reason_Not_Found"},
        {ENOTDIR, "File_Reason_Not_Folder"},
        {ELOOP, "File_Reason_Link_Loop"},
        {ENAMETOOLONG, "File_Reason_Name_Too_Long"},
        {kNotRegularFileError, "File_Reason_Not_Regular"},
        {kUtf16TextError, "File_Reason_Utf16"},
        {kUtf32TextError, "File_Reason_Utf32"},
        {kNulByteTextError, "File_Reason_Nul_Bytes"},
    };
    for (const auto &known : kReasons) {
        if (known.error == result.error)
            return text(QString::fromLatin1(known.reasonKey));
    }
    // An error that is not in the table falls back to the result's own reason text.
    return result.reason();
}

QString EngineHost::saveFailureText(const QString &key, const SaveResult &result) const
{
    return text(key) + QLatin1Char('\n') + saveFailureReason(result);
}

void EngineHost::showStatus(const QString &key) const
{
    showStatusText(text(key));
}

void EngineHost::showStatusText(const QString &text) const
{
    if (setStatusText)
        setStatusText(text);
}

bool EngineHost::isTestPageShown() const
{
    return testPageShown && testPageShown();
}

CIGMPTestPlan *EngineHost::testPlan() const
{
    return planSource ? planSource() : nullptr;
}

QStringList EngineHost::sourceFilterGroups() const
{
    return filterGroupTexts ? filterGroupTexts() : QStringList();
}

std::vector<UtFilterHost> EngineHost::sourceFilterHosts() const
{
    return filterAddressSettings ? filterAddressSettings() : std::vector<UtFilterHost>();
}

QString EngineHost::testerName() const
{
    return testerNameSource ? testerNameSource() : QString();
}

QString EngineHost::dutName() const
{
    return dutNameSource ? dutNameSource() : QString();
}

void EngineHost::runBusyDialog(const QString &text, std::uint32_t seconds, std::function<void()> job) const
{
    // Without a dialog driver the job runs synchronously on the calling thread, and without a job
    // nothing happens.
    if (busyDialog)
        busyDialog(text, seconds, std::move(job));
    else if (job)
        job();
}

void EngineHost::closeBusyDialog() const
{
    if (busyDialogClose)
        busyDialogClose();
}

void EngineHost::runOffTheWindowThread(const char *busyKey, std::uint32_t seconds,
                                       const std::function<void()> &step)
{
    // How long the window may stand still before it shows what it does.
    constexpr std::chrono::milliseconds kMoment{200};
    using Clock = std::chrono::steady_clock;
    // The first step since the window's events last ran starts the moment; later steps reuse that
    // start.
    if (!m_stillSince)
        m_stillSince = Clock::now();
    // For example, if earlier steps used 150 ms, the wait below is max(200−150, 0) = 50 ms; after
    // 250 ms it is 0.
    const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *m_stillSince);
    OffThreadJob job(step);
    // The lambda only registers the dialog's close for when the job ends. `job` is captured by
    // reference, which holds because `runBusyDialog` returns only after the dialog has closed.
    if (!job.WaitFor(std::max(kMoment - still, std::chrono::milliseconds(0)))) {
        // The dialog's loop ends as the step does (or as the program quits, and the step is then waited for).
        runBusyDialog(text(QString::fromLatin1(busyKey)), seconds,
                      [&job, this] { job.WhenEnded([this] { closeBusyDialog(); }); });
        // The dialog's loop handled the window's events until now.
        m_stillSince = Clock::now();
    }
    // Without a dialog driver, the lambda above just registers its callback and returns at once,
    // so this wait is what actually blocks until the step has ended.
    job.Wait();
    // Until the window's thread next handles its events, a step that follows takes what is left of the
    // moment.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [this] { m_stillSince.reset(); }, Qt::QueuedConnection);
}
