/*
 * Creates each control with the builder's parent as its Qt parent, so the parent deletes it. place
 * then gives the control its objectName and a fixed geometry. Tables and model views also pass
 * through styleGrid, so both kinds share one compact look. in() returns a builder over another
 * parent, so controls built through it get rectangles relative to that widget, such as a group
 * box. sizedFont copies a widget's font and changes only its point size and weight.
 */
#include "app/widgets/form_builder.h"

#include <QHeaderView>

namespace ql::app {

QFont sizedFont(const QWidget* widget, int pointSize, bool bold) {
    QFont font = widget->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// setGeometry places the control at fixed coordinates inside its parent, so `rect` is in the
// parent's coordinates, not the window's.
template <typename Widget> Widget* FormBuilder::place(Widget* widget, const char* name, QRect rect) const {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(rect);
    return widget;
}

QLabel* FormBuilder::label(const char* name, const QString& text, QRect rect) const {
    return place(new QLabel(text, m_parent), name, rect);
}

LinkLabel* FormBuilder::link(const char* name, const QString& caption, QRect rect) const {
    return place(new LinkLabel(caption, m_parent), name, rect);
}

QPushButton* FormBuilder::button(const char* name, const QString& caption, QRect rect) const {
    return place(new QPushButton(caption, m_parent), name, rect);
}

ColourPicker* FormBuilder::colourPicker(const char* name, unsigned colour, QRect rect) const {
    return place(new ColourPicker(colour, m_parent), name, rect);
}

QCheckBox* FormBuilder::checkBox(const char* name, const QString& caption, QRect rect) const {
    return place(new QCheckBox(caption, m_parent), name, rect);
}

QRadioButton* FormBuilder::radio(const char* name, const QString& caption, QRect rect) const {
    return place(new QRadioButton(caption, m_parent), name, rect);
}

QLineEdit* FormBuilder::edit(const char* name, const QString& text, QRect rect) const {
    return place(new QLineEdit(text, m_parent), name, rect);
}

QPlainTextEdit* FormBuilder::textBox(const char* name, const QString& text, QRect rect) const {
    return place(new QPlainTextEdit(text, m_parent), name, rect);
}

// The bar starts empty with its text hidden; callers then set percentages within the fixed 0 to
// 100 range.
QProgressBar* FormBuilder::progress(const char* name, QRect rect) const {
    auto* bar = place(new QProgressBar(m_parent), name, rect);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Items keep the order of `items`, so indices match the list. After addItems, Qt shows the first
// item until the caller sets another index.
QComboBox* FormBuilder::combo(const char* name, const QStringList& items, QRect rect) const {
    auto* box = place(new QComboBox(m_parent), name, rect);
    box->addItems(items);
    return box;
}

QGroupBox* FormBuilder::group(const char* name, const QString& title, QRect rect) const {
    return place(new QGroupBox(title, m_parent), name, rect);
}

QFrame* FormBuilder::frame(const char* name, QRect rect) const {
    return place(new QFrame(m_parent), name, rect);
}

// Row numbers are hidden and rows are 20 pixels high. Cells cannot be edited, and a click selects
// the whole row.
void FormBuilder::styleGrid(QTableView* grid, const QList<int>& widths) const {
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    // A minimum section size of 0 lets a width of 0 in `widths` be kept as given rather than
    // raised to the header's default minimum.
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The narrow columns (20 to 30 pixels) hold two characters: a compact font, no eliding.
    QFont font = grid->font();
    font.setPixelSize(11);
    grid->setFont(font);
    grid->horizontalHeader()->setFont(font);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setStyleSheet(QStringLiteral("QTableView::item { padding: 0px; }"));
    // Widths go to columns by position, the first width to column 0. Columns without a width keep
    // the header's default.
    for (int i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(i, widths[i]);
}

// The table starts with no rows and one column per header, so `headers` and `widths` line up by
// index. For example, the favourites list passes five of each.
QTableWidget* FormBuilder::grid(const char* name, const QStringList& headers, const QList<int>& widths,
                                QRect rect) const {
    auto* table = place(new QTableWidget(0, static_cast<int>(headers.size()), m_parent), name, rect);
    table->setHorizontalHeaderLabels(headers);
    styleGrid(table, widths);
    return table;
}

// setModel does not hand the model to the view, so the model must outlive the table.
QTableView* FormBuilder::view(const char* name, QAbstractItemModel* model, const QList<int>& widths,
                              QRect rect) const {
    auto* table = place(new QTableView(m_parent), name, rect);
    table->setModel(model);
    styleGrid(table, widths);
    return table;
}

QTabWidget* FormBuilder::tabs(const char* name, QRect rect) const {
    return place(new QTabWidget(m_parent), name, rect);
}

// A timer has no place on screen, so only its name is set. Its parent deletes it with the window.
QTimer* FormBuilder::timer(const char* name) const {
    auto* t = new QTimer(m_parent);
    t->setObjectName(QString::fromUtf8(name));
    return t;
}

} // namespace ql::app
