// The server program recording into a FIFO whose reader stops reading, or reads slowly: the capture
// never holds the answers or the server's end.
#include "SimTestKit.h"
#include "common/CaptureReadBack.h"
#include "common/EventDeadline.h"
#include "common/ServerProgram.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace SimTestKit;
using namespace CaptureReadBack;

namespace {

class CaptureStallServerProgramTest : public SimFixture
{
protected:
    // The server program recording into `capture`, its standard error kept in the test's folder; the
    // client connected to it, patient with its answers, with port 2/1 locked.
    std::unique_ptr<ServerProgram> startRecording(const QString &capture)
    {
        auto program = std::make_unique<ServerProgram>(
            std::vector<std::string>{"--pcap", capture.toStdString(), "--time-scale", "0"}, errorFile());
        Kv_SYS_Init(nullptr, 0xFF);
        KvClient::instance().setServerPort(program->port());
        KvClient::instance().setReplyTimeout(kPatientReplyTimeout);
        const char address[32] = "127.0.0.1";
        EXPECT_EQ(Kv_SYS_ConnectToServer(address), 1);
        EXPECT_EQ(Kv_LockPortStatus({1, {1, 0, 0, 0}}), 1);
        return program;
    }

    std::string errorFile() const { return m_folder.filePath("stderr.txt").toStdString(); }

    // What the server program wrote to its standard error.
    QByteArray told() const
    {
        QFile file(QString::fromStdString(errorFile()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A FIFO in the test's folder.
    QString makeFifo(const char *name) const
    {
        const QString path = m_folder.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // A join from the host 2/1, padded to the longest frame it can send (1514 bytes): one recorded frame
    // a call, forwarded nowhere.
    static Bytes longJoin()
    {
        Bytes frame = igmpV2(0x16, portMac(2, 1), ip(10, 0, 0, 1), ip(239, 1, 1, 1));
        frame.resize(1514);
        return frame;
    }

    // Ends the program with the signal; true when it ended of itself, with exit code 0.
    static ::testing::AssertionResult endsCleanlyOn(ServerProgram &program, int signal)
    {
        const std::optional<int> status = program.endOn(signal);
        if (!status)
            return ::testing::AssertionFailure() << "still running after the event deadline";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_folder;
};

// What reads the FIFO, in steps of a fixed size: while the test calls, a step each ten calls; while the
// server ends, a step each tenth of a second (only that it goes on matters: a busy machine that slows it
// changes no outcome); once the server has ended, the rest, to the FIFO's end.
struct FifoReader
{
    // The frames recorded each step: a step of 4 KiB reads a quarter of what they make.
    static constexpr size_t CallsPerStep = 10;

    FifoReader(const QString &path, size_t stepBytes)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), step(stepBytes)
    {
    }
    ~FifoReader()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Reads at most a step of what the FIFO holds now.
    void readStep()
    {
        QByteArray some(int(step), Qt::Uninitialized);
        const ssize_t got = step ? ::read(fd, some.data(), step) : 0;
        if (got > 0)
            read.append(some.constData(), got);
    }

    // While `ending` lives, a thread reads a step a tenth of a second.
    class Ending
    {
    public:
        explicit Ending(FifoReader &reader)
            : m_thread([this, &reader] {
                  std::unique_lock lock(m_mutex);
                  while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_ended; }))
                      reader.readStep();
              })
        {
        }
        ~Ending()
        {
            {
                const std::lock_guard lock(m_mutex);
                m_ended = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_ended = false;
        std::thread m_thread;
    };

    // Reads what the FIFO still holds, to its end (its writer has closed it).
    void readToTheEnd() { read.append(CaptureReadBack::readToTheEnd(fd)); }

    const int fd;
    const size_t step;
    QByteArray read;
};

struct Stall
{
    const char *name;
    size_t stepBytes; // 0: the reader holds the FIFO open and reads nothing until the end
    size_t calls;     // each records one frame of 1514 bytes
    int signal;
};

// Every call is answered; the capture is given up, during the run or at the end, and told once on
// standard error with the frames not written; the signal ends the server within the time its capture is
// given at the end; and the reader then finds whole blocks in the FIFO, to its end.
TEST_F(CaptureStallServerProgramTest, AFifoThatIsNoLongerReadIsGivenUpAndTheServerServesAndEnds)
{
    const Stall stalls[] = {
        {"PastWhatTheFifoHolds", 0, 100, SIGHUP},
        {"PastWhatMayWaitForTheWriter", 0, PcapRecorder::MaxQueuedBytes / 1514 + 1000, SIGTERM},
        {"ReadATrickle", 410, 1000, SIGINT},
        // Far more than the FIFO takes at this pace in the time given at the end.
        {"ReadSteadilyButSlowly", 4096, 6000, SIGTERM},
    };
    const Bytes join = longJoin();
    for (const Stall &stall : stalls) {
        SCOPED_TRACE(stall.name);
        const QString path = makeFifo(stall.name);
        FifoReader reader(path, stall.stepBytes);
        ASSERT_GE(reader.fd, 0);
        const std::unique_ptr<ServerProgram> program = startRecording(path);
        size_t answered = 0;
        while (answered < stall.calls && sendNic({2, 1}, join) == 1) {
            if (++answered % FifoReader::CallsPerStep == 0)
                reader.readStep();
        }
        EXPECT_EQ(answered, stall.calls);
        {
            const FifoReader::Ending readingOn(reader);
            EXPECT_TRUE(endsCleanlyOn(*program, stall.signal));
        }
        reader.readToTheEnd();
        const Capture capture = parseCapture(reader.read);
        EXPECT_TRUE(capture.valid) << "a block cut short after " << capture.packets.size() << " frames";
        for (const Packet &packet : capture.packets)
            ASSERT_EQ(packet.data, join);
        const QString stopped = "capture stopped: cannot write " + path + ": ";
        EXPECT_EQ(told().count(stopped.toUtf8()), 1) << told().toStdString();
        // Frames recorded once the server has learnt that the capture stopped are not counted.
        const QRegularExpressionMatch notWritten =
            QRegularExpression(QRegularExpression::escape(stopped) + ".*; (\\d+) frames not written\n")
                .match(QString::fromUtf8(told()));
        ASSERT_TRUE(notWritten.hasMatch()) << told().toStdString();
        EXPECT_GT(notWritten.captured(1).toULongLong(), 0u);
        EXPECT_LE(capture.packets.size() + notWritten.captured(1).toULongLong(), stall.calls);
        Kv_SYS_TerminateProcess();
    }
}

// A reader that keeps up with the recording, however a busy machine delays it, gets every frame: the
// calls wait for it each forty frames, so that it is at most about twice what the writer buffers behind.
TEST_F(CaptureStallServerProgramTest, AReaderThatKeepsUpGetsTheWholeCapture)
{
    const QString path = makeFifo("keeps-up.fifo");
    FifoReader reader(path, 0);
    ASSERT_GE(reader.fd, 0);
    const std::unique_ptr<ServerProgram> program = startRecording(path);
    std::mutex mutex;
    std::condition_variable grown;
    size_t received = 0;
    std::thread reading([&] {
        ::fcntl(reader.fd, F_SETFL, ::fcntl(reader.fd, F_GETFL) & ~O_NONBLOCK);
        char chunk[16 * 1024];
        for (ssize_t got; (got = ::read(reader.fd, chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno != EINTR)
                break;
            if (got <= 0)
                continue;
            const std::lock_guard lock(mutex);
            reader.read.append(chunk, got);
            received += size_t(got);
            grown.notify_all();
        }
    });
    constexpr size_t Calls = 2000, CallsPerWait = 40; // some 3 MB, where the FIFO holds 64 KiB
    const Bytes join = longJoin();
    size_t answered = 0;
    while (answered < Calls && sendNic({2, 1}, join) == 1) {
        if (++answered % CallsPerWait)
            continue;
        std::unique_lock lock(mutex);
        if (!grown.wait_for(lock, std::chrono::milliseconds(kEventDeadlineMs), [&] {
                return received + 2 * CallsPerWait * join.size() >= answered * join.size();
            })) {
            ADD_FAILURE() << received << " bytes read after " << answered << " frames";
            break;
        }
    }
    EXPECT_EQ(answered, Calls);
    EXPECT_TRUE(endsCleanlyOn(*program, SIGTERM)); // the reader then reads the end of the file
    reading.join();
    EXPECT_FALSE(told().contains("capture stopped")) << told().toStdString();
    const Capture capture = parseCapture(reader.read);
    EXPECT_TRUE(capture.valid);
    ASSERT_EQ(capture.packets.size(), Calls);
    EXPECT_EQ(capture.packets.back().data, join);
}

} // namespace
