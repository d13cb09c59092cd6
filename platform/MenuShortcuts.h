#pragma once

class QWidget;

// Makes the shortcuts of the window's actions (its menu) win over the focused
// control: Qt's text fields claim keys such as Ctrl+Z and Ctrl+A for their own
// editing, so without this the menu never sees them while a field has the
// focus. The filter lives as long as the window.
void giveMenuShortcutsPriority(QWidget* window);
