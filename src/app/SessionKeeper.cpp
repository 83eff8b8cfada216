#include "app/SessionKeeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace tambrel {

SessionKeeper::SessionKeeper(Tambrel& tambrel, Platform& platform, std::string path, std::optional<Session> inFile,
                             QObject* parent)
    : QObject(parent), tambrel_(tambrel), platform_(platform), path_(std::move(path)), inFile_(std::move(inFile)) {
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
        if (inner) inner();
    };
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

void SessionKeeper::touched() {
    touched_ = true;
    // From the first change, not the last: a long drag is kept while it goes on.
    if (!delay_.isActive()) delay_.start();
}

void SessionKeeper::flush() {
    delay_.stop();
    if (!std::exchange(touched_, false)) return;
    const Session now = tambrel_.design.CurrentSession();
    if (inFile_ && *inFile_ == now) return;
    QDir().mkpath(QFileInfo(QString::fromStdString(path_)).absolutePath());
    if (auto problem = WriteSessionFile(path_, now)) {
        // Once: the panel goes on, and the next change tries again.
        if (!std::exchange(reported_, true)) platform_.ReportProblem(*problem);
        return;
    }
    inFile_ = now;
}

} // namespace tambrel
