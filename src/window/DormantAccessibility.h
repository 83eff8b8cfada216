#pragma once

namespace tambrel {

// Until assistive technology listens, the toolkit still makes an accessible interface for each
// widget whose text or state changes, and keeps it for good: a full one costs each of the panel's
// hundred and more widgets its share of the toolkit's code and memory. From this call on, a widget
// gets a small stand-in instead while nobody listens; once assistive technology starts to listen,
// the stand-ins go and every widget gets its full interface at the next question, as before.
// The panel calls it before it builds its window.
void KeepAccessibilityDormant();

// True while the stand-ins are made: KeepAccessibilityDormant was called, and assistive technology
// has not listened since.
bool AccessibilityDormant();

} // namespace tambrel
