#pragma once

#include <QString>
#include <QWidget>

namespace tambrel {

// Sets the caption of the panel's window. On an X display the toolkit hands each new caption to
// Xlib as well, and Xlib keeps a record of every such request until it next hears from the X
// server, which the toolkit never has it do: a caption that changes at every click (the "*" of a
// changed patch comes and goes) would keep a record for every click. After every
// kCaptionsPerRoundTrip changes the panel has Xlib hear from the server once, one round trip, and
// the records go.
void SetCaption(QWidget& window, const QString& caption);

inline constexpr int kCaptionsPerRoundTrip = 32;

} // namespace tambrel
