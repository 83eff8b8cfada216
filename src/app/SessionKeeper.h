#pragma once

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

#include "app/Tambrel.h"
#include "design/Session.h"

namespace tambrel {

// Keeps the panel's session in its file as the panel goes: written within a second of a change
// of the patch, the memory it came from, the learned steps or the speed (kWriteDelayMs after the
// first change), so that the close box, a crash or a killed process lose nothing; and at once
// before "Ende" or the event loop ends. Nothing is written before the first change, so a run that
// only starts and ends keeps the last session for the next one.
class SessionKeeper final : public QObject {
public:
    static constexpr int kWriteDelayMs = 300;

    // `inFile` is what the file held at the start.
    SessionKeeper(Tambrel& tambrel, Platform& platform, std::string path, std::optional<Session> inFile,
                  QObject* parent = nullptr);

    // Writes the session now when it changed since it was last written.
    void flush();

private:
    void touched();

    Tambrel& tambrel_;
    Platform& platform_;
    std::string path_;
    std::optional<Session> inFile_;
    QTimer delay_;
    ViewConnection watch_;
    bool touched_ = false; // since the session was last written
    bool reported_ = false;
};

} // namespace tambrel
