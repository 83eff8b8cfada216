#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "app/Tambrel.h"
#include "design/Session.h"

namespace tambrel {

class SessionWriter;

// Keeps the panel's session in its file as the panel goes: written within a second of a change
// of the patch, the memory it came from, the learned steps or the speed (kWriteDelayMs after the
// first change), so that the close box, a crash or a killed process lose nothing; and at once
// before "Ende" or the event loop ends. Nothing is written before the first change, so a run that
// only starts and ends keeps the last session for the next one. The file is written on a thread
// of its own, crash-safely, the window's thread never waiting for the disk but at the end.
class SessionKeeper final : public QObject {
public:
    static constexpr int kWriteDelayMs = 500;

    // `inFile` is what the file held at the start.
    SessionKeeper(Tambrel& tambrel, Platform& platform, std::string path, std::optional<Session> inFile,
                  QObject* parent = nullptr);

    ~SessionKeeper() override;

    // Hands the session to the writer now when it changed since it was last written.
    void flush();
    // Waits until it is in the file.
    void finish();

private:
    void touched();
    // A write that failed is told, once.
    void tellProblem();

    Tambrel& tambrel_;
    Platform& platform_;
    std::optional<Session> inFile_; // as it is, or will be once written, in the file
    Session seen_;                  // at the start, and when it was last handed over
    QTimer delay_;
    ViewConnection watch_;
    bool reported_ = false;
    std::unique_ptr<SessionWriter> writer_;
};

} // namespace tambrel
