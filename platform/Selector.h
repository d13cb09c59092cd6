#pragma once

#include <QStringList>

class QComboBox;

// Makes an editable QComboBox behave as the program's drop-down selector:
//
// - filled with the items, showing startText with no item selected (-1);
// - at most 8 items at a time in the open list;
// - after a typed character (none with Ctrl, Alt or Meta held), the field's
//   text (its selected part replaced by that character, or it put in at the
//   cursor) is compared, without regard to case, with the beginnings of the
//   items; the first that matches is selected and the field shows its
//   text, the part not typed selected; where none begins so, the first that
//   does with the marks of both taken off ("zo" Żółty, "zl" Złoty); the open
//   list's type-ahead chooses the same way;
// - while the field holds startText, a click or a drag of the left button in
//   it, and the closing of the list, leave the whole of it selected, so that
//   the first letter typed replaces it (the keys still move the cursor in it);
// - the selected index is the item last chosen from the list or completed to,
//   as long as the field still holds its text (without regard to case); any
//   other text leaves no item selected;
// - nothing typed is ever added to the list, and Enter in the field does
//   nothing.
//
// The behaviour lives in an event filter owned by the combo box.
void makeSelector(QComboBox* comboBox, const QStringList& items, const QString& startText);
