/*
 * Makes a line edit hold only upper-case codes of up to kCodeLength characters, through a
 * validator that rewrites the text rather than rejecting it.
 */
#include "uisupport/codeedit.h"

#include <QLineEdit>
#include <QValidator>

namespace farbidder::app {

namespace {

class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override
    {
        // Rewriting instead of refusing makes typed, pasted and set text all end up upper case and
        // cut; the cursor is pulled back if the cut passed it.
        input = input.toUpper().left(kCodeLength);
        position = std::min(position, static_cast<int>(input.size()));
        return Acceptable;
    }
};

} // namespace

void MakeCodeEdit(QLineEdit& edit)
{
    edit.setMaxLength(kCodeLength);
    // The validator is parented to the edit, which deletes it.
    edit.setValidator(new UpperCase(&edit));
}

} // namespace farbidder::app
