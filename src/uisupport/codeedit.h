#pragma once

class QLineEdit;

namespace farbidder::app {

// Buyer codes and the password are typed in upper case, 15 characters at the most: whatever is
// typed, pasted or set is turned to upper case and cut there.
constexpr int kCodeLength = 15;
void MakeCodeEdit(QLineEdit& edit);

} // namespace farbidder::app
