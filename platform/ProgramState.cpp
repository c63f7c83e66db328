/*
 * Formats the caption suffix naming the COM port with NumberText::SignedInt.
 */
#include "platform/ProgramState.h"

#include "platform/NumberText.h"

QString PortSuffix(int comPort) {
    return QStringLiteral(" on COM Port ") + NumberText::SignedInt(comPort);
}
