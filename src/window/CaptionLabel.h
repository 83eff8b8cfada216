#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>

namespace tambrel {

// A label whose caption changes often and takes few values (the sequencer's step, at every step
// of a run): each caption is laid out and drawn once, into a picture, and showing it again only
// puts that picture on the screen. It reads, looks and is announced as the label it is.
class CaptionLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHash<QString, QPixmap> drawn_;
};

} // namespace tambrel
