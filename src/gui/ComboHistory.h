#pragma once

#include "support/History.h"

class QComboBox;

namespace vexelto {

// The history lists of support/History.h on the items of a combo box.

// Into the items of `box`; a count of 0 means the box's drop-down count.
void LoadHistory(const QString& fileName, const QString& section, QComboBox* box, int count = 0,
                 bool replaceQuotes = false);
void SaveHistory(const QString& fileName, const QString& section, bool erase,
                 const QComboBox* box, bool replaceQuotes = false);
// The items of `box`, in order.
QStringList ComboItems(const QComboBox* box);

// Puts `text` on top of the items of `box`, limited to its drop-down count;
// the text standing in the box stays as it was.
void AddToHistory(QComboBox* box, const QString& text);

} // namespace vexelto
