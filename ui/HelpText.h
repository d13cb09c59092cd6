#pragma once

#include <QString>

// The program's own help, as rich text: the page kept in the resources, with
// the table of what each colour means on each kind of band made from the
// evaluation's own lists and lookups, so that the two cannot disagree.
// Fractional factors are written with the given decimal separator.
QString helpText(const QString& decimalSeparator);

// The table alone.
QString colourMeaningsTable(const QString& decimalSeparator);
