#include "content/shipped_bank.h"

#include <QtCore/qglobal.h>

void kvizbor_init_shipped_bank()
{
    // The resources of a static library register only when asked to.
    Q_INIT_RESOURCE(kvizbor_bank);
}
