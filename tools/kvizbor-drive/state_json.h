#pragma once
// The state event: every designed control, the menus, the dialog, the picture window, the
// clipboard and the run's variables under their design names.

#include <QByteArray>

namespace kvizbor {
class Test_Nach;
}

namespace kvizbor::drive {

QByteArray state_event(const Test_Nach& window);

}  // namespace kvizbor::drive
