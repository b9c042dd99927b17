#pragma once
// The state event: every designed control, the menus, the dialog, the picture window, the
// clipboard and the run's variables under their design names.

#include <QByteArray>

namespace kvizbor {
class Cwiat;
class Test_Nach;
} // namespace kvizbor

namespace kvizbor::drive {

QByteArray state_event(const Test_Nach& window);

// The colour and font dialog while it is open, or nullptr.
Cwiat* open_dialog(const Test_Nach& window);

} // namespace kvizbor::drive
