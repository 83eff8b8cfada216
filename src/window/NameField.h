#pragma once

#include <QValidator>

namespace tambrel {

// What a field for a memory's name takes: one line of at most the 32 characters a name keeps,
// counted as characters (not as the toolkit's code units); typing or pasting beyond is refused.
class NameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

} // namespace tambrel
