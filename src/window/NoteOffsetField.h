#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tambrel {

class PanelWindow;

// Enter in the Note Offset box takes the offset and gives the keys back: the focus returns to
// where it was before the box (or to the window), so the computer keyboard plays the next key.
class NoteOffsetField final : public QObject {
public:
    explicit NoteOffsetField(PanelWindow& window, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelWindow& window_;
    QWidget* box_;
    QPointer<QWidget> before_;
};

} // namespace tambrel
