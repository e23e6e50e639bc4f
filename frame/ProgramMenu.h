#pragma once
// The program's one menu bar. Its actions exist once and are shared by every window that shows a
// menu bar; each item is named as in the program's menu table, so handlers are bound by item name.

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

class ProgramMenu : public QObject {
    Q_OBJECT
public:
    explicit ProgramMenu(QObject* parent = nullptr);

    // The action of the item `itemName` ("HelpShow"), or nullptr.
    QAction* item(const QString& itemName) const { return m_items.value(itemName); }
    // Gives `window` a menu bar with the program's menus.
    void installOn(QMainWindow* window);

private:
    QAction* add(const char* name, const QString& caption, const QKeySequence& shortcut);
    void addLinkItems();
    struct Menu {
        QString name;
        QString caption;
        QStringList items;
    };
    QList<Menu> m_menus;
    QHash<QString, QAction*> m_items;
};
