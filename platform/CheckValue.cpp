#include "platform/CheckValue.h"

#include <QCheckBox>
#include <QSignalBlocker>

int CheckValue(int state) {
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void SetCheckValue(QCheckBox* box, int value) {
    const QSignalBlocker blocker(box);
    // A grey box must not cycle back to grey under the user's clicks, so it is tristate only while grey.
    box->setTristate(value == 2);
    box->setCheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
}
