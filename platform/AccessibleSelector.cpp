#include "platform/AccessibleSelector.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Qt names a combo box on Linux by its current text and leaves its label to
// a "labelled by" relation, so that six selectors would all be named
// "WYBIERZ". Here a combo box is named as every other control is: by its
// accessible name, else by the label whose buddy it is (the text only when it
// has neither). Its text stays its value, and, as in Qt's own interface, its
// children are the open list and, when editable, the field, whose text a
// screen reader reads as it changes.
class AccessibleSelector : public QAccessibleWidget {
public:
    explicit AccessibleSelector(QComboBox* comboBox)
        : QAccessibleWidget(comboBox, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return comboBox()->currentText();
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return comboBox()->currentText();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view() && comboBox()->view()->isVisible();
        s.editable = comboBox()->isEditable();
        return s;
    }

    int childCount() const override { return comboBox()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QLineEdit* field = comboBox()->lineEdit();
        if (field && field->isVisible()
            && field->rect().contains(field->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(field);
        return nullptr;
    }

    // Opening and closing the list, as with Qt's own interface.
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (comboBox()->view()->isVisible())
                comboBox()->hidePopup();
            else
                comboBox()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QComboBox* comboBox() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* accessibleSelector(const QString& className, QObject* object)
{
    // Subclasses such as QFontComboBox come here too, under their base's name.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new AccessibleSelector(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibleSelectors()
{
    QAccessible::installFactory(accessibleSelector);
}
