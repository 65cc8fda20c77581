/*
 * Tells screen readers what the toolkit's widgets are, what they say and how to press them. Once
 * install has registered the factory, Qt asks it for an interface when a widget is first queried,
 * and the widget's class name decides which one it gets. The setters at the end keep a window's
 * hints as dynamic properties on the widget, and the interfaces read them again at each query, so
 * hints may come before or after the interface exists. Setters that change a state also send Qt an
 * event, after storing the new value. Grids differ: their cells are not widgets, so the table
 * makes and registers an interface for each cell itself.
 */
#include "toolkit/accessible.h"

#include "text/codec.h"
#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/groupbox.h"
#include "toolkit/label.h"
#include "toolkit/picture.h"
#include "toolkit/speedbutton.h"
#include "toolkit/stringgrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRegularExpression>
#include <vector>

namespace tk::accessible {

namespace {

// What the window says of a control, kept on the control itself.
constexpr char kRole[] = "tkAccessibleRole";
constexpr char kKey[] = "tkAccessibleKey";
// Kept in the negative, because a property that was never set reads as false: a control is
// available until setAvailable says otherwise.
constexpr char kUnavailable[] = "tkAccessibleUnavailable";
constexpr char kChosen[] = "tkAccessibleChosen";

// An unset property reads as 0, so a control without a setRole call has the Role whose value is 0.
Role roleOf(const QObject* control) {
    return Role(control->property(kRole).toInt());
}

// The event's flags say which states changed, not what they are now. A listener asks state() for
// the value, so the property must be stored before this is called.
void announceState(QWidget* control, void (*mark)(QAccessible::State&)) {
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

// A picture is read only when it is a button or has a name of its own.
bool decorates(const QWidget* control) {
    // Giving the picture a name or the Button role brings it into its form's children, which
    // shifts the indexes of those after it.
    return qobject_cast<const Picture*>(control) && roleOf(control) != Role::Button &&
           control->accessibleName().isEmpty();
}

// What a control is read as. Asked each time: a window may say what a control stands for
// after a screen reader first met it.
QAccessible::Role roleFor(const QWidget* control) {
    const Role given = roleOf(control);
    if (qobject_cast<const Label*>(control)) {
        if (given == Role::Choice) return QAccessible::RadioButton;
        if (given == Role::Notice) return QAccessible::Notification;
        return QAccessible::StaticText;
    }
    if (qobject_cast<const Picture*>(control))
        return given == Role::Button ? QAccessible::Button : QAccessible::Graphic;
    if (qobject_cast<const Form*>(control)) {
        if (given == Role::Alert) return QAccessible::AlertMessage;
        // A form is a dialog when it has a parent widget, whether or not it is shown as modal.
        return control->parentWidget() ? QAccessible::Dialog : QAccessible::Window;
    }
    // Of the classes toolkitInterface hands to the interfaces that ask here, the one left is
    // tk::SpeedButton.
    return QAccessible::Button;
}

// A control the learner reads or works: its name, its key, and for a button or a choice
// the press that works it as a click would.
class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(QWidget* control) : QAccessibleWidget(control) {}

    // The base class would answer with the role fixed at construction, which would miss a later
    // setRole.
    QAccessible::Role role() const override { return roleFor(widget()); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return name();
        if (kind == QAccessible::Accelerator) return key();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // This only adds to the base state: a widget that Qt itself has disabled stays disabled
        // here, whatever setAvailable was told.
        if (widget()->property(kUnavailable).toBool()) state.disabled = true;
        if (roleOf(widget()) == Role::Choice) {
            state.checkable = true;
            state.checked = widget()->property(kChosen).toBool();
        }
        if (qobject_cast<Label*>(widget())) state.readOnly = true;
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The press stands ahead of the base class's own actions, such as taking the focus, so
        // that a reader taking the first action presses the control.
        if (pressable()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        // A press on an unavailable control must stop here, because setAvailable leaves the widget
        // itself enabled. It falls through to the base class, which knows no press action and does
        // nothing.
        if (action == pressAction() && pressable() && !state().disabled)
            clickByKey(widget());
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        // Alternative keys are stored in one string: "F5 / Enter" becomes the two bindings "F5"
        // and "Enter", while the Accelerator text gives the string whole.
        if (action == pressAction() && !key().isEmpty()) return key().split(QStringLiteral(" / "));
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // Follows the role, so a label can be pressed once it is a Choice and a picture once it is a
    // Button; a speed button always can.
    bool pressable() const {
        return role() == QAccessible::Button || role() == QAccessible::RadioButton;
    }
    QString key() const { return widget()->property(kKey).toString(); }

    QString name() const {
        const QString given = widget()->accessibleName();
        if (auto* label = qobject_cast<Label*>(widget())) {
            const QString shown = fromCp932(label->caption());
            // A label's given name goes before its caption, so that the changing part is still
            // read: name "Score" and caption "12" give "Score 12". When both are the same, the
            // text is said once.
            return given.isEmpty() || given == shown ? shown : given + u' ' + shown;
        }
        if (!given.isEmpty()) return given;
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) return button->text();
        return {};
    }
};

// A window: a frame, or a dialog over its owner, or an alert; named by its caption without
// the ornament before it. Pictures that only decorate are left out of its children.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* form) : QAccessibleWidget(form) {}

    QAccessible::Role role() const override { return roleFor(widget()); }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        QString title = widget()->windowTitle();
        // Removes every ◆ in the title, not just a leading one, then the space left at the ends:
        // "◆ Settings" is read as "Settings".
        return title.remove(u'◆').trimmed();
    }
    // The list is built anew for each call, so an index holds only as long as the form's children
    // and their names and roles stay as they are.
    int childCount() const override { return int(readChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = readChildren();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // A child without a widget casts to null, which the list never holds, so it gets -1, as a
        // decorating picture does.
        return int(readChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> readChildren() const {
        QList<QWidget*> children;
        // Direct children only: deeper widgets are reached through their own parent's interface.
        // Dialogs owned by the form are windows of their own and are skipped, while hidden
        // controls stay in the list.
        for (QWidget* control : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->isWindow() && !decorates(control)) children << control;
        return children;
    }
};

// One cell of a grid; the top row holds the column headers, the left column the row
// headers.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(StringGrid* grid, int row, int col) : grid_(grid), row_(row), col_(col) {}

    // False once the grid is gone or has shrunk past this cell. The text, place and state below
    // reach through grid_ without asking, so this must hold before they are called.
    bool isValid() const override {
        return grid_ && row_ < grid_->rowCount() && col_ < grid_->colCount();
    }
    // A cell has no QObject behind it, so Qt cannot find its interface by object; GridAccessible
    // registers it and keeps its id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_->window()->windowHandle(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name && kind != QAccessible::Value) return {};
        // The grid takes the column first, whereas Qt's table interface takes the row first.
        return fromCp932(grid_->cell(col_, row_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QRect area = grid_->cellRect(col_, row_);
        // Screen readers expect screen coordinates, while cellRect is mapped here from the grid's
        // own.
        return QRect(grid_->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override {
        // The row is tested first, so the corner cell counts as a column header.
        if (row_ == 0) return QAccessible::ColumnHeader;
        if (col_ == 0) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !grid_->isVisible();
        return state;
    }
    // The cast moves the pointer to the second base class before it becomes void*; a bare `this`
    // would point at the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        if (row_ == 0) return {};
        // The cell at row 3, column 2 gets the one at row 0, column 2. A cell of the top row has
        // no header above it.
        return {table()->tableInterface()->cellAt(0, col_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        if (col_ == 0) return {};
        return {table()->tableInterface()->cellAt(row_, 0)};
    }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        // Qt keeps one interface per object, so this is the very table that indexOfChild compares
        // with itself.
        return QAccessible::queryAccessibleInterface(grid_);
    }

private:
    // Goes null when the grid is destroyed, since the cell is registered separately and may be
    // asked after that.
    QPointer<StringGrid> grid_;
    int row_;
    int col_;
};

// A grid is a read-only table of its cells, row by row.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cells are registered with Qt one by one and do not go with the table unless they are
    // deleted here.
    ~GridAccessible() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // With 4 columns, index 6 is row 1, column 2. A grid without columns has no children, so
        // the check above also keeps the division from zero.
        return cellAt(index / columnCount(), index % columnCount());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell =
            child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        // A cell of another grid has row and column numbers too, so its table must be compared
        // before they are turned into an index.
        if (!cell || cell->table() != this) return -1;
        return cell->rowIndex() * columnCount() + cell->columnIndex();
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        // Cells are made all at once on the first request, and again when their number no longer
        // matches the grid's.
        if (cells_.size() != size_t(childCount())) makeCells();
        return QAccessible::accessibleInterface(cells_[size_t(row * columnCount() + column)]);
    }
    // The table offers no selection: the queries about it answer zero, empty or false, and the
    // requests to select are refused.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return cellText(0, column); }
    QString rowDescription(int row) const override { return cellText(row, 0); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid()->colCount(); }
    int rowCount() const override { return grid()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing needs doing here, because cellAt compares the cell count itself.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // The constructor accepts nothing but a StringGrid, so the cast needs no check.
    StringGrid* grid() const { return static_cast<StringGrid*>(widget()); }
    QString cellText(int row, int col) const {
        // A grid with no rows or columns has no header text to give, and an index past the end
        // gives an empty text as well.
        if (row >= rowCount() || col >= columnCount()) return {};
        return fromCp932(grid()->cell(col, row));
    }
    void makeCells() const {
        // The old interfaces must go first, or their ids would be lost while Qt still held them.
        forgetCells();
        // Row by row is the order that cellAt and child count on when they turn a position into an
        // index.
        for (int row = 0; row < rowCount(); ++row)
            for (int col = 0; col < columnCount(); ++col)
                cells_.push_back(
                    QAccessible::registerAccessibleInterface(new CellAccessible(grid(), row, col)));
    }
    // Deletes the interfaces as well as the ids, so a cell pointer handed out earlier must not be
    // used after this.
    void forgetCells() const {
        for (QAccessible::Id cell : cells_)
            QAccessible::deleteAccessibleInterface(cell);
        cells_.clear();
    }

    // Mutable because the cells are made during const queries. Qt owns the interfaces; these ids
    // are the means to find and delete them.
    mutable std::vector<QAccessible::Id> cells_;
};

// Qt calls this with the object's own class name and, after a null answer, with each base class's
// name in turn. A window class derived from tk::Form is therefore refused under its own name and
// accepted as "tk::Form".
QAccessibleInterface* toolkitInterface(const QString& className, QObject* object) {
    auto* control = qobject_cast<QWidget*>(object);
    if (!control) return nullptr;
    if (className == QLatin1String("tk::Form")) return new FormAccessible(control);
    if (className == QLatin1String("tk::Label") || className == QLatin1String("tk::Picture") ||
        className == QLatin1String("tk::SpeedButton"))
        return new ControlAccessible(control);
    if (className == QLatin1String("tk::GroupBox"))
        return new QAccessibleWidget(control, QAccessible::Grouping);
    if (auto* grid = qobject_cast<StringGrid*>(object);
        grid && className == QLatin1String("tk::StringGrid"))
        return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void install() {
    // The static is initialised once, so calling install again does not register the factory
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(toolkitInterface);
        return true;
    }();
    (void)installed;
}

// Sends no event: the new role is seen the next time a reader asks.
void setRole(QWidget* control, Role role) {
    control->setProperty(kRole, int(role));
}

void setKeyHint(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    // The first group is greedy, so the last bracket holds the key: "Save (all) (F2)" gives the
    // name "Save (all)" and the key "F2".
    static const QRegularExpression nameAndKey(QStringLiteral("^(.*) \\((.*)\\)$"));
    const QRegularExpressionMatch parts = nameAndKey.match(hint);
    control->setAccessibleName(parts.hasMatch() ? parts.captured(1) : hint);
    // Without a match this capture is empty, which also clears a key left by an earlier hint.
    control->setProperty(kKey, parts.captured(2));
}

// Changes what is reported and whether doAction will press, not the widget's enabled flag.
// Repeating the present value sends no event.
void setAvailable(QWidget* control, bool available) {
    if (control->property(kUnavailable).toBool() == !available) return;
    control->setProperty(kUnavailable, !available);
    // The flag is set in both directions, since it marks that the state changed, not that the
    // control is now disabled.
    announceState(control, [](QAccessible::State& changed) { changed.disabled = true; });
}

// state() reports this only for a control whose role is Choice, so the choice shows once setRole
// has said so.
void setChosen(QWidget* control, bool chosen) {
    if (control->property(kChosen).toBool() == chosen) return;
    control->setProperty(kChosen, chosen);
    announceState(control, [](QAccessible::State& changed) { changed.checked = true; });
}

// Call it after the new caption is in place: the name is worked out from the widget when the
// reader reacts to the event.
void textChanged(QWidget* control) {
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace tk::accessible
