#include "platform/Selector.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>

namespace {

constexpr int kVisibleItems = 8;
constexpr int kUnmarkedRole = Qt::UserRole + 1;

// Unicode decomposes every Polish letter but ł into a plain letter and its
// mark; ł (and Ł) is a letter of its own there, so it is the one folded here.
QString unmarked(const QString& text)
{
    QString plain = text.normalized(QString::NormalizationForm_D);
    plain.removeIf([](QChar c) { return c.isMark(); });
    return plain.replace(u'ł', u'l').replace(u'Ł', u'L');
}

// Both the field's completion and the open list's type-ahead (Qt's keyboard
// search) ask for the items that begin with a text: where none begins with
// it as typed, the first that does with the marks of both taken off ("zo"
// Żółty), so that a keyboard without Polish letters still chooses.
class SelectorModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        const QModelIndexList found = QStandardItemModel::match(start, role, value, hits, flags);
        if (!found.isEmpty() || role != Qt::DisplayRole || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
            return found;
        return QStandardItemModel::match(start, kUnmarkedRole, unmarked(value.toString()), hits, flags);
    }
};

class SelectorBehaviour : public QObject {
public:
    SelectorBehaviour(QComboBox* comboBox, const QString& startText)
        : QObject(comboBox)
        , m_comboBox(comboBox)
        , m_field(comboBox->lineEdit())
        , m_fieldObject(m_field)
        , m_startText(startText)
    {
        QObject::connect(comboBox->lineEdit(), &QLineEdit::textChanged, this,
                         [this](const QString& text) { dropStaleSelection(text); });
        // Mouse events go to the field itself.
        m_field->installEventFilter(this);
    }

protected:
    // The combo box hands its key and focus events to its field directly
    // (not through the field's filters), so they are watched on the combo box.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // (Compared as the object it is: the field's last events come while
        // it is destroyed, when it is no QLineEdit any more.)
        if (watched == m_fieldObject)
            return fieldMouseEvent(event);
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn: {
            // Qt selects the field's text only when the focus comes by Tab;
            // coming back to the window (or to a box's end) selects it as well,
            // so that typing at once replaces it. So does the list closing
            // over the start text, which is no colour to edit.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::OtherFocusReason
                || (reason == Qt::PopupFocusReason && holdsStartText()))
                m_comboBox->lineEdit()->selectAll();
            return false;
        }
        case QEvent::FocusOut:
        {
            // A text longer than the field stays scrolled to where the cursor
            // was; moving on to another control shows its beginning again.
            // (Not when the open list or another window takes the focus for
            // a while: the field is still being worked in. The list takes it
            // twice, as a popup and then for its items, which is no reason
            // of its own.)
            const QWidget* now = QApplication::focusWidget();
            // The field is reached on its own: a combo box that is being
            // destroyed loses the focus when it is no QComboBox any more.
            if (m_field && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && now
                && now->window() == m_field->window())
                m_field->home(false);
            return false;
        }
        default:
            return false;
        }
    }

private:
    // The start text is no choice and nothing to edit: while the field holds
    // it, the left button leaves it all selected instead of placing the
    // cursor in it or selecting a part, so that the first letter typed
    // replaces it. (The keys still move in it: after End, typing adds.)
    bool fieldMouseEvent(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            break;
        default:
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !holdsStartText())
            return false;
        m_field->selectAll();
        return true;
    }

    bool holdsStartText() const
    {
        return m_comboBox->currentIndex() < 0 && m_field && m_field->text() == m_startText;
    }

    bool keyPressed(QKeyEvent* event)
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Qt's own Enter would pick an item whose text the field spells
            // exactly, which is none of the ways a choice is made here.
            event->accept();
            return true;
        }
        const QString typed = event->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()
            || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;

        QLineEdit* field = m_comboBox->lineEdit();
        QString text = field->text();
        if (field->hasSelectedText())
            text.replace(field->selectionStart(), field->selectedText().size(), typed);
        else
            text.insert(field->cursorPosition(), typed);

        QAbstractItemModel* items = m_comboBox->model();
        const QModelIndexList found = items->match(items->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchStartsWith);
        // No item begins so: the field takes the character as usual, and
        // the stale selection goes with the text change.
        if (found.isEmpty())
            return false;
        const QString item = found.first().data().toString();
        // The typed letters, without their marks, stand for as many of the item's.
        const qsizetype typedLength = unmarked(text).size();
        m_comboBox->setCurrentIndex(found.first().row());
        field->setText(item);
        field->setSelection(typedLength, item.size() - typedLength);
        event->accept();
        return true;
    }

    void dropStaleSelection(const QString& text)
    {
        if (m_updating)
            return;
        const int index = m_comboBox->currentIndex();
        if (index < 0 || text.compare(m_comboBox->itemText(index), Qt::CaseInsensitive) == 0)
            return;
        // QComboBox empties the field when its index goes to -1; the user's
        // text, cursor and selection are put back. The selection runs from
        // its anchor to the cursor (none: the anchor is the cursor).
        QLineEdit* field = m_comboBox->lineEdit();
        const int cursor = field->cursorPosition();
        int anchor = cursor;
        if (field->hasSelectedText())
            anchor = cursor == field->selectionStart() ? field->selectionEnd() : field->selectionStart();
        m_updating = true;
        m_comboBox->setCurrentIndex(-1);
        field->setText(text);
        field->setSelection(anchor, cursor - anchor);
        m_updating = false;
    }

    QComboBox* m_comboBox;
    QPointer<QLineEdit> m_field;
    const QObject* m_fieldObject;
    const QString m_startText;
    bool m_updating = false;
};

} // namespace

void makeSelector(QComboBox* comboBox, const QStringList& items, const QString& startText)
{
    comboBox->setEditable(true);
    comboBox->setInsertPolicy(QComboBox::NoInsert);
    comboBox->setMaxVisibleItems(kVisibleItems);
    // Qt's completer has rules of its own (a popup, or completion that does not
    // select the item); the selector's completion replaces it.
    comboBox->setCompleter(nullptr);
    comboBox->setModel(new SelectorModel(comboBox));
    comboBox->addItems(items);
    for (int index = 0; index < comboBox->count(); ++index)
        comboBox->setItemData(index, unmarked(comboBox->itemText(index)), kUnmarkedRole);
    comboBox->setCurrentIndex(-1);
    comboBox->setEditText(startText);
    comboBox->installEventFilter(new SelectorBehaviour(comboBox, startText));
}
