#include "window/NameField.h"

#include "library/MemoryNames.h"

namespace tambrel {

QValidator::State NameValidator::validate(QString& input, int&) const {
    // Leading and trailing blanks are trimmed when the name is taken, so they do not count.
    return NameProblem(input.trimmed().toStdString()) ? Invalid : Acceptable;
}

} // namespace tambrel
