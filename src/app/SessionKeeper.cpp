#include "app/SessionKeeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace tambrel {

// Writes the sessions handed to it on a thread of its own, the newest only: a crash-safe save
// waits for the disk, and the window's thread (the keys, the sequencer's steps) must not.
class SessionWriter {
public:
    explicit SessionWriter(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
    ~SessionWriter() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join(); // after the last session handed over is written
    }
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    void write(Session session) {
        {
            const std::lock_guard lock(mutex_);
            pending_ = std::move(session);
        }
        wake_.notify_all();
    }
    // Waits until every session handed over is in the file.
    void finish() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !pending_ && !writing_; });
    }
    // What went wrong with the last write, if anything, once.
    std::optional<std::string> takeProblem() {
        const std::lock_guard lock(mutex_);
        return std::exchange(problem_, std::nullopt);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const Session session = std::move(*pending_);
            pending_.reset();
            writing_ = true;
            lock.unlock();
            // A folder that cannot be made is told by the write. Made by the toolkit, whose file
            // code the panel runs anyway, rather than the file-system library's, which would stay
            // in memory for this call alone.
            QDir().mkpath(QFileInfo(QString::fromStdString(path_)).path());
            auto problem = WriteSessionFile(path_, session);
            lock.lock();
            writing_ = false;
            if (problem) problem_ = std::move(problem);
            done_.notify_all();
        }
    }

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Session> pending_;
    std::optional<std::string> problem_;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

SessionKeeper::SessionKeeper(Tambrel& tambrel, Platform& platform, std::string path, std::optional<Session> inFile,
                             QObject* parent)
    : QObject(parent), tambrel_(tambrel), platform_(platform), inFile_(std::move(inFile)),
      seen_(tambrel.design.CurrentSession()), writer_(std::make_unique<SessionWriter>(std::move(path))) {
    delay_.setSingleShot(true);
    delay_.setInterval(kWriteDelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] { flush(); });
    watch_ = tambrel_.design.Watch([this] { touched(); });
    tambrel_.sequencer.LearnedChanged = [this] { touched(); };
    auto& speed = tambrel_.panel.slider("sSeqSpeed");
    speed.Change = [this, inner = speed.Change] {
        if (inner) inner();
        touched();
    };
    // "Ende" ends the application at once, past the event loop's end.
    auto& ende = tambrel_.panel.button("kEnde");
    ende.Click = [this, inner = ende.Click] {
        flush();
        finish();
        if (inner) inner();
    };
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            flush();
            finish();
        });
}

SessionKeeper::~SessionKeeper() = default;

void SessionKeeper::touched() {
    // From the first change, not the last: a long drag is kept while it goes on.
    if (!delay_.isActive()) delay_.start();
}

void SessionKeeper::flush() {
    delay_.stop();
    tellProblem();
    // Only what changed counts: a look at the bank, a name or the caption leaves the session as
    // the start found it, and the last run's stays in the file.
    const Session now = tambrel_.design.CurrentSession();
    if (now == seen_) return;
    seen_ = now;
    if (inFile_ && *inFile_ == now) return;
    inFile_ = now;
    writer_->write(now);
}

void SessionKeeper::finish() {
    writer_->finish();
    tellProblem();
}

void SessionKeeper::tellProblem() {
    auto problem = writer_->takeProblem();
    if (!problem) return;
    inFile_.reset(); // not there: the next change writes it again
    // Once: the panel goes on, and the next change tries again.
    if (!std::exchange(reported_, true)) platform_.ReportProblem(*problem);
}

} // namespace tambrel
