/*
 * Applies word-list rows to one window's components. TranslateComponent finds a component by
 * object name and asks IsTranslated whether its texts change. It then hands a ComponentRows reader
 * to TranslateWidget, which picks the widget kind and takes its own row and any continuation rows
 * for items, columns, lines or panels. Afterwards the own row is passed and an optional hint row
 * becomes the tool tip.
 */
#include "uisupport/widgettranslation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace farbidder::display {

using namespace Qt::StringLiterals;
using support::TWordRows;

namespace {

// Takes the texts of a component: its own row first, then the continuation rows after it.
class ComponentRows {
public:
    explicit ComponentRows(TWordRows& rows) : rows_(rows) {}

    QString Own()
    {
        // Recorded so that the caller knows whether the own row still has to be skipped.
        consumed_ = true;
        return rows_.TakeText();
    }
    // The next continuation row's text; empty when the rows of this component have run out.
    QString Continuation() { return rows_.AtContinuation() ? Own() : QString(); }
    // Items 0..count-1: the own row, then continuation rows; items left without a row are emptied.
    template <typename SetItem> void Items(int count, SetItem set)
    {
        // Item 0 always takes the own row, so a count of zero takes nothing. With three combo
        // items and one continuation row, items 0 and 1 get texts and item 2 is set empty.
        for (int i = 0; i < count; ++i)
            set(i, i == 0 ? Own() : Continuation());
    }
    bool Consumed() const { return consumed_; }

private:
    TWordRows& rows_;
    bool consumed_ = false;
};

// The tab page that a widget is, if it is one.
QTabWidget* TabWidgetOfPage(QWidget* widget)
{
    // A tab page sits in the tab widget's internal stacked widget, so the grandparent is checked.
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void TranslateLines(ComponentRows& rows, int count, QStringList& lines)
{
    rows.Items(count, [&](int i, const QString& text) { lines[i] = text; });
}

void TranslateWidget(QWidget* widget, ComponentRows& rows)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int selected = combo->currentIndex();
        rows.Items(combo->count(), [&](int i, const QString& t) { combo->setItemText(i, t); });
        combo->setCurrentIndex(selected);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        rows.Items(list->count(), [&](int i, const QString& t) { list->item(i)->setText(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        rows.Items(tabs->count(), [&](int i, const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* tabBar = qobject_cast<QTabBar*>(widget)) {
        rows.Items(tabBar->count(), [&](int i, const QString& t) { tabBar->setTabText(i, t); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        rows.Items(tree->columnCount(),
                   [&](int i, const QString& t) { tree->headerItem()->setText(i, t); });
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        rows.Items(table->columnCount(), [&](int i, const QString& t) {
            table->setHorizontalHeaderItem(i, new QTableWidgetItem(t));
        });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        // Takes one row per line of text: a memo of three lines takes its own row and two
        // continuation rows.
        QStringList lines = memo->toPlainText().split(u'\n');
        TranslateLines(rows, static_cast<int>(lines.size()), lines);
        memo->setPlainText(lines.join(u'\n'));
    } else if (auto* status = qobject_cast<QStatusBar*>(widget)) {
        status->showMessage(rows.Own());
        // Only direct child labels are panels; each takes the next continuation row, and panels
        // left over are emptied.
        const QList<QLabel*> panels = status->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (QLabel* panel : panels)
            panel->setText(rows.Continuation());
    } else if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
        dialog->setWindowTitle(rows.Own());
        // An empty filter row leaves the dialog's current name filter.
        if (const QString filter = rows.Continuation(); !filter.isEmpty())
            dialog->setNameFilter(filter);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(rows.Own());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(rows.Own());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(rows.Own());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(rows.Own());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // A masked line edit takes no row, so TranslateComponent skips the row for it.
        if (edit->inputMask().isEmpty())
            edit->setText(rows.Own());
    } else if (QTabWidget* owningTabs = TabWidgetOfPage(widget)) {
        owningTabs->setTabText(owningTabs->indexOf(widget), rows.Own());
    } else if (widget->isWindow()) {
        widget->setWindowTitle(rows.Own());
    }
}

} // namespace

TMultiLang::TMultiLang(QWidget* owner) : owner_(owner)
{
    ShowRefusal = [this](const QString& text) {
        QMessageBox::information(owner_, u"Information"_s, QString(text).replace(u'\r', u'\n'),
                                 QMessageBox::Cancel);
    };
}

std::optional<QString> TMultiLang::OwnerFont() const
{
    // For family F and character set 1, the result is "F,1".
    return owner_->font().family() + u',' + QString::number(charSet_);
}

void TMultiLang::SetOwnerFont(const QString& name, int charSet)
{
    QFont font = owner_->font();
    font.setFamily(name);
    owner_->setFont(font);
    charSet_ = charSet;
}

void TMultiLang::SetOwnerCaption(const QString& caption)
{
    owner_->setWindowTitle(caption);
}

QObject* TMultiLang::FindComponent(const QString& name) const
{
    // Searches all descendants, actions included, and returns the first match in any letter case;
    // a duplicate name later in the list is never reached.
    const QList<QObject*> components = owner_->findChildren<QObject*>();
    for (QObject* component : components) {
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

bool TMultiLang::IsTranslated(QObject* component) const
{
    if (TranslateEdits == support::TTranslateEdits::teAll)
        return true;
    if (auto* tool = qobject_cast<QToolButton*>(component); tool && tool->defaultAction())
        return false; // its action carries the text
    // Only line edits and plain text edits depend on the setting; any other component is
    // translated. Under teReadOnly only read-only edits are translated; under any setting other
    // than teAll or teReadOnly, no edit is.
    bool readOnly = false;
    if (auto* line = qobject_cast<QLineEdit*>(component))
        readOnly = line->isReadOnly();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(component))
        readOnly = plain->isReadOnly();
    else
        return true;
    return TranslateEdits == support::TTranslateEdits::teReadOnly && readOnly;
}

bool TMultiLang::TranslateComponent(const QString& name, TWordRows& rows)
{
    QObject* component = FindComponent(name);
    // An unknown name returns false and leaves the rows untouched.
    if (!component)
        return false;
    ComponentRows own(rows);
    if (IsTranslated(component)) {
        if (auto* action = qobject_cast<QAction*>(component))
            action->setText(own.Own());
        else if (auto* widget = qobject_cast<QWidget*>(component))
            TranslateWidget(widget, own);
    }
    // A component that took no text, because it is not translated or its kind is not handled,
    // still passes its own row here, so the hint check starts at the same place.
    if (!own.Consumed())
        rows.Skip();
    if (rows.AtHint()) {
        const QString hint = rows.TakeText();
        // An empty hint keeps the component's current tool tip.
        if (hint.isEmpty())
            return true;
        if (auto* action = qobject_cast<QAction*>(component))
            action->setToolTip(hint);
        else if (auto* widget = qobject_cast<QWidget*>(component))
            widget->setToolTip(hint);
    }
    return true;
}

} // namespace farbidder::display
