#pragma once

// Has the program's combo boxes named by their labels for screen readers.
// Called once by the application object, before any combo box exists: Qt
// keeps the first accessible interface it makes for a widget, and asks the
// factory installed last first.
void installAccessibleSelectors();
