#pragma once
// A menu bar that wraps: the menus that do not fit the window's width go on a further row below it, as
// on the desktops of old, so every menu shows its caption (Qt's own bar would hide them behind a »
// button). The window grows downward by the rows; its client area keeps its size. A window wide enough
// for all its menus shows one row, as any menu bar.
//
// The first row is this bar; the further rows are menu bars of the same window laid over its lower part,
// so assistive technology finds each as a menu bar. The Alt key and the arrow keys move through the
// first row.

#include <QFont>
#include <QList>
#include <QMenuBar>

class MenuBarRows : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBarRows(QWidget* parent = nullptr);

    // Adds a menu after the others.
    void appendMenu(QMenu* menu);
    // How many menus each row holds at `width`, first row first.
    QList<int> rowLengths(int width) const;
    // The menu bars of the rows after the first, top to bottom.
    QList<QMenuBar*> furtherRows() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int itemWidth(QAction* menu) const;
    int rowHeight() const;
    void placeRows(int width);

    QList<QAction*> m_menus;  // every menu's action, in order
    QList<QMenuBar*> m_rows;  // rows 2, 3, …
    QList<int> m_placed;      // the row lengths as placed
    // Each menu's item width, measured once for the font, resolution and style they were measured in:
    // the layout asks for the height several times while the window is made.
    mutable QList<int> m_widths;
    mutable QFont m_widthsFont;
    mutable int m_widthsDpi = 0;
    mutable const QStyle* m_widthsStyle = nullptr;
};
