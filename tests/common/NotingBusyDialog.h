// The busy dialog of a test: it notes each text it shows and runs its loop until the step's end closes it.
// A step of the window's thread (EngineHost::runOffTheWindowThread) shows it once the moment has passed.
#pragma once

#include "engine/EngineHost.h"

#include <QEventLoop>
#include <QStringList>

#include <chrono>
#include <thread>

class NotingBusyDialog
{
public:
    NotingBusyDialog()
    {
        EngineHost::instance().busyDialog = [this](const QString &text, std::uint32_t,
                                                   std::function<void()> job) {
            shown << text;
            QEventLoop loop;
            bool closed = false;
            EngineHost::instance().busyDialogClose = [&loop, &closed] {
                closed = true;
                loop.quit();
            };
            job();
            if (!closed)
                loop.exec();
        };
    }
    ~NotingBusyDialog()
    {
        EngineHost::instance().busyDialog = nullptr;
        EngineHost::instance().busyDialogClose = nullptr;
    }
    NotingBusyDialog(const NotingBusyDialog &) = delete;
    NotingBusyDialog &operator=(const NotingBusyDialog &) = delete;

    // The window's thread stands still for the whole moment after a step of its own, handling no event:
    // the step that follows shows the dialog however short it is.
    static void standStillForTheMoment()
    {
        EngineHost::instance().runOffTheWindowThread("", 1, [] {});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }

    QStringList shown;
};
