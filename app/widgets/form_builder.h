#pragma once
// Creates the named controls of a window at their places. Every control carries its name as
// objectName, so handlers, tests and people find it by the name the windows use.

#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace ql::app {

// The widget's font at another point size, bold when asked.
QFont sizedFont(const QWidget* widget, int pointSize, bool bold = false);

class FormBuilder {
  public:
    explicit FormBuilder(QWidget* parent) : m_parent(parent) {}

    QWidget* parent() const { return m_parent; }
    FormBuilder in(QWidget* parent) const { return FormBuilder(parent); }

    QLabel* label(const char* name, const QString& text, QRect place) const;
    LinkLabel* link(const char* name, const QString& caption, QRect place) const;
    QPushButton* button(const char* name, const QString& caption, QRect place) const;
    ColourPicker* colourPicker(const char* name, unsigned colour, QRect place) const;
    QCheckBox* checkBox(const char* name, const QString& caption, QRect place) const;
    QRadioButton* radio(const char* name, const QString& caption, QRect place) const;
    QLineEdit* edit(const char* name, const QString& text, QRect place) const;
    QPlainTextEdit* textBox(const char* name, const QString& text, QRect place) const;
    // A percent bar from 0 to 100 without a text.
    QProgressBar* progress(const char* name, QRect place) const;
    QComboBox* combo(const char* name, const QStringList& items, QRect place) const;
    QGroupBox* group(const char* name, const QString& title, QRect place) const;
    QFrame* frame(const char* name, QRect place) const;
    // A grid with its column headers and widths.
    QTableWidget* grid(const char* name, const QStringList& headers, const QList<int>& widths,
                       QRect place) const;
    // A grid over a model the program keeps elsewhere, with the look of the other grids.
    QTableView* view(const char* name, QAbstractItemModel* model, const QList<int>& widths,
                     QRect place) const;
    QTabWidget* tabs(const char* name, QRect place) const;
    QTimer* timer(const char* name) const;

  private:
    template <typename Widget> Widget* place(Widget* widget, const char* name, QRect rect) const;
    void styleGrid(QTableView* grid, const QList<int>& widths) const;

    QWidget* m_parent;
};

} // namespace ql::app
