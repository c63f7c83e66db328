#pragma once

class QCheckBox;

// A check box's value as the settings hold it: 0 clear, 1 checked, 2 grey.
int CheckValue(int state);

// Shows a value without firing the box's change handlers.
void SetCheckValue(QCheckBox* box, int value);
